// SPDX-License-Identifier: MIT
// The serial link reaching up into the PC's time: the build must refuse it.
#include "link/seriallink.h"
#include "pctime/pcclock.h"
