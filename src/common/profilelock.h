// SPDX-License-Identifier: MIT
#pragma once

#include "common/profile.h"
#include "common/status.h"

#include <QString>

#include <memory>

class QLockFile;

namespace hv {

// One panel per profile: a second panel on the same preferences would reach for the same port
// and store over the first one's choices. The lock is a file beside the profile's preferences,
// HV7PANEL.lock (HV7PANEL-<name>.lock for a named profile), held while the panel runs; one left
// by a panel that ended without removing it is taken over.
class ProfileLock
{
public:
    // The lock of `profile` in `folder` (the panel's config folder).
    ProfileLock(const Profile &profile, const QString &folder);
    ~ProfileLock();
    ProfileLock(const ProfileLock &) = delete;
    ProfileLock &operator=(const ProfileLock &) = delete;

    // Takes the lock. Fails, naming the process that holds it, while another panel runs on the
    // profile. A lock that cannot be made at all (a read-only folder) is no refusal: problem()
    // says so and the panel runs unguarded.
    Status take();
    QString problem() const { return m_problem; }
    QString file() const { return m_file; }
    // Lets go of the lock and removes its file.
    void release();

private:
    Profile m_profile;
    QString m_file;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace hv
