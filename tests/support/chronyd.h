// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace hv::test {

// chronyd and chronyc taken from Debian's chrony package without installing it: `apt-get
// download chrony` into a cache folder, unpacked there with `dpkg -x`. Installing the package
// would start a time service; this never does.
struct ChronyPrograms
{
    QString chronyd;
    QString chronyc;
    // Why there are none (no apt-get, no network, no package list): a test that needs them
    // skips, saying this.
    QString unavailable;

    bool ok() const { return unavailable.isEmpty(); }
};

// The cache the build folder keeps: downloaded once, shared by every test that needs chrony.
QString defaultChronyCache();
// Downloads and unpacks chrony into `cacheDir` unless it is there already. Safe to call from
// several tests at once: they take turns through a lock file in the cache.
ChronyPrograms fetchChrony(const QString &cacheDir = defaultChronyCache());

// A chronyd of the test's own that can never touch this machine's clock: run with -x (no clock
// control) under `setpriv --bounding-set -sys_time --inh-caps -sys_time`, its configuration,
// reference-clock socket, command socket, pid file, drift file and logs all in a temporary
// folder, no NTP port and no command port. It has one reference clock: `refclock SOCK` at
// refclockSocket(), with the options given. Stopped (SIGTERM) when the object goes.
class Chronyd
{
public:
    static constexpr char DefaultRefclockOptions[] =
        "refid MCLK poll 2 filter 4 delay 0.02 offset 0";

    explicit Chronyd(ChronyPrograms programs,
                     const QString &refclockOptions = QLatin1String(DefaultRefclockOptions));
    ~Chronyd();
    Chronyd(const Chronyd &) = delete;
    Chronyd &operator=(const Chronyd &) = delete;

    // Starts chronyd and waits until both its sockets are there. False, with error(), when it
    // did not start or ended.
    bool start(int timeoutMs = 10000);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString error() const { return m_error; }

    QString folder() const { return m_dir.path(); }
    QString refclockSocket() const; // where the samples go
    QString commandSocket() const;  // what chronyc talks to
    QString configFile() const;
    // What chronyd wrote to stderr so far (kept in logFile()): its start-up, "Selected source
    // MCLK", its errors.
    QString log() const;
    QString logFile() const;

    // `chronyc -h <command socket> -c -n <command>`: its CSV lines. Empty, with `error` set,
    // when chronyc failed.
    QStringList chronyc(const QString &command, QString *error = nullptr) const;

    // One reference clock as chronyc reports it.
    struct Source
    {
        QString state;         // the `sources` state: "*" selected, "?" unusable yet, "+", "-", ...
        int samples = 0;       // `sourcestats` NP: samples chrony holds for it
        double offset = 0;     // `sourcestats` Offset, s: the source's offset from the clock
                               // chronyd keeps (negative: the source is ahead of it)
        double correction = 0; // `tracking` System time, s: what chronyd has corrected its clock
                               // by so far (positive: "slow of NTP time")
        // chrony's estimate of the source's time minus the PC's. With -x chronyd steers a clock
        // of its own, not the PC's: as it selects the source it takes the offset into its
        // correction and `sourcestats` falls to about 0, so the two are read together.
        double estimate() const { return correction - offset; }
        bool selected() const { return state == QLatin1String("*"); }
    };
    // The source named `refid` (sources, sourcestats, tracking); empty when chronyc failed or
    // does not list it.
    std::optional<Source> source(const QString &refid, QString *error = nullptr) const;

private:
    ChronyPrograms m_programs;
    QTemporaryDir m_dir;
    QString m_refclockOptions;
    QProcess m_process;
    QString m_error;
};

} // namespace hv::test
