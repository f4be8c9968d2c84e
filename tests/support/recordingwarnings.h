// SPDX-License-Identifier: MIT
#pragma once

#include "panel/warnings.h"

#include <QStringList>

namespace hv::test {

// Records warning boxes and questions instead of showing them. Questions are answered from
// `answers`, first to last; with none left, with the default ("decline").
class RecordingWarnings : public panel::Warnings
{
public:
    void warn(const QString &text) override { texts.append(text); }
    bool ask(const QString &text, const QString &accept, const QString &decline) override
    {
        questions.append(text);
        choices.append(accept + QLatin1Char('/') + decline);
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QStringList texts;
    QStringList questions;
    QStringList choices;
    QList<bool> answers;
};

} // namespace hv::test
