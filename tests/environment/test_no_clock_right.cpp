// SPDX-License-Identifier: MIT
#include <QFile>
#include <QTest>

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int CapSysTime = 25; // from <linux/capability.h>

// One capability set of this process ("CapEff", "CapBnd") from /proc/self/status.
quint64 capabilities(const QByteArray &set)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return ~quint64(0); // unknown: assume the worst
    // readAll, not atEnd(): /proc files report a size of 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(set + ':'))
            return line.mid(set.size() + 1).trimmed().toULongLong(nullptr, 16);
    return ~quint64(0);
}

bool has(quint64 caps, int capability)
{
    return (caps >> capability) & 1;
}

} // namespace

// Every test runs without the right to set the clock, so no mistake in a test can move it.
class TestNoClockRight : public QObject
{
    Q_OBJECT
private slots:
    void settingTheClockIsRefused();
};

void TestNoClockRight::settingTheClockIsRefused()
{
    QVERIFY2(!has(capabilities("CapEff"), CapSysTime),
             "the suite runs with CAP_SYS_TIME; run it as ./scripts/run-tests does");
    // As root, the right must be gone for good, so nothing the suite starts can take it back.
    if (::geteuid() == 0)
        QVERIFY2(!has(capabilities("CapBnd"), CapSysTime),
                 "CAP_SYS_TIME is still in the bounding set");

    // Only now, with the right known to be missing, is it safe to ask: setting the clock to
    // the time it already shows must be refused.
    timespec now{};
    QCOMPARE(::clock_gettime(CLOCK_REALTIME, &now), 0);
    errno = 0;
    QCOMPARE(::clock_settime(CLOCK_REALTIME, &now), -1);
    QCOMPARE(errno, EPERM);
}

QTEST_GUILESS_MAIN(TestNoClockRight)
#include "test_no_clock_right.moc"
