// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace hv::panel {

// What the user may put in the update period box, by keys, paste or a drop alike: digits only,
// and never more than four characters. What the box held stays as it was; only what comes in
// is filtered. A period the program shows (the stored one) is shown whole, as it stands.
class PeriodBoxInput : public QValidator
{
    Q_OBJECT
public:
    static constexpr int TypedLength = 4;

    // Becomes `box`'s validator and child.
    explicit PeriodBoxInput(QLineEdit *box);

    State validate(QString &input, int &pos) const override;

    // Puts `text` in the box as it stands, outside the rule above.
    void show(const QString &text);

private:
    QLineEdit *m_box;
    QString m_before; // the box's text before the edit being judged
};

} // namespace hv::panel
