// SPDX-License-Identifier: MIT
#pragma once

#include "panel/warnings.h"

#include <QStringList>

namespace hv::test {

// Records warning boxes instead of showing them.
class RecordingWarnings : public panel::Warnings
{
public:
    void warn(const QString &text) override { texts.append(text); }
    QStringList texts;
};

} // namespace hv::test
