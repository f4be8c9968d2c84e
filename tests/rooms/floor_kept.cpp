// SPDX-License-Identifier: MIT
// The same room with only what it builds on: this one builds, so the other fails for its
// include alone.
#include "common/status.h"
#include "link/seriallink.h"
