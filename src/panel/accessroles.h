// SPDX-License-Identifier: MIT
#pragma once

namespace hv::panel {

// Gives the windows the frame role (Qt would call a plain top-level widget a "filler"), the
// offset plot the chart role, the status line the status-bar role and the question bar the
// alert role. Safe to call more than once.
void installAccessibleRoles();

} // namespace hv::panel
