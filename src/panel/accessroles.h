// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace hv::panel {

// The status line: a label that screen readers meet as a status bar named by what it says, so a
// change of its text is announced as a change of its name, and a reader's "read the status bar"
// command finds it.
class StatusLineLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Gives the windows the frame role (Qt would call a plain top-level widget a "filler"), the
// offset plot the chart role, the status line the status-bar role and the question bar the
// alert role. Safe to call more than once.
void installAccessibleRoles();

} // namespace hv::panel
