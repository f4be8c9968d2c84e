// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace hv {

// Which clock a run is for: each profile keeps its own preferences, log and lock, so that two
// clocks can be looked after from one desk. The default profile (no name) keeps everything
// where it always was. Decided once, from the command line; everything that keeps something
// per profile takes this.
class Profile
{
public:
    // The default profile.
    Profile() = default;

    // Why `name` cannot name a profile, or empty when it can. A profile name becomes part of
    // file names, so it is refused rather than changed: letters A-Z and a-z, digits, '-', '_'
    // and '.', at most 40 of them, not beginning with '.' (no "..", no hidden file) nor ending
    // with it, and no device name Windows keeps for itself (CON, NUL, COM1, ...). Refusing keeps
    // two names from meeting in one file, as "A/B" and "A_B" would if the first were mapped to
    // the second. The empty name is the default profile's.
    static QString refusal(const QString &name);
    // The profile `name` names (the default one for an empty name); none when refusal() has a
    // reason.
    static std::optional<Profile> named(const QString &name);

    bool isDefault() const { return m_name.isEmpty(); }
    // Empty for the default profile.
    const QString &name() const { return m_name; }
    // What file names of this profile carry after their stem: "" for the default profile,
    // "-A" for profile A ("events-A.log").
    QString fileSuffix() const;

    bool operator==(const Profile &other) const { return m_name == other.m_name; }
    bool operator!=(const Profile &other) const { return !(*this == other); }

private:
    explicit Profile(QString name)
        : m_name(std::move(name))
    {}

    QString m_name;
};

} // namespace hv
