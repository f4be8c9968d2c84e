// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <utility>

namespace hv {

// Outcome of one platform operation: success, or the failure's description for a warning box.
class Status
{
public:
    static Status success() { return Status(); }
    static Status failure(QString description)
    {
        Status s;
        s.m_failed = true;
        s.m_description = std::move(description);
        return s;
    }

    bool ok() const { return !m_failed; }
    const QString &description() const { return m_description; }

private:
    bool m_failed = false;
    QString m_description;
};

} // namespace hv
