// SPDX-License-Identifier: MIT
#include "chronyd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace hv::test {

namespace {

// Runs a program to its end; its exit status, or -1 when it did not start or ran too long.
// `output` gets what it wrote, both streams.
int run(const QString &program, const QStringList &arguments, const QString &workingDir,
        int timeoutMs, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        *output = process.errorString();
        return -1;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        *output = QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000);
        return -1;
    }
    *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString lastLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? text : lines.last().trimmed();
}

bool executable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString defaultChronyCache()
{
    return QStringLiteral(HORAVANE_CHRONY_CACHE);
}

ChronyPrograms fetchChrony(const QString &cacheDir)
{
    ChronyPrograms programs;
    const QString root = cacheDir + QStringLiteral("/root");
    programs.chronyd = root + QStringLiteral("/usr/sbin/chronyd");
    programs.chronyc = root + QStringLiteral("/usr/bin/chronyc");
    const auto unavailable = [&programs](const QString &why) {
        programs.unavailable = why;
        return programs;
    };

    if (!QDir().mkpath(cacheDir))
        return unavailable(QStringLiteral("cannot make the chrony cache %1").arg(cacheDir));
    QLockFile lock(cacheDir + QStringLiteral("/.lock"));
    if (!lock.tryLock(180000))
        return unavailable(QStringLiteral("the chrony cache %1 stays locked").arg(cacheDir));
    if (executable(programs.chronyd) && executable(programs.chronyc))
        return programs;

    const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    const QString dpkg = QStandardPaths::findExecutable(QStringLiteral("dpkg"));
    if (aptGet.isEmpty() || dpkg.isEmpty())
        return unavailable(QStringLiteral("chrony cannot be downloaded: no apt-get or dpkg here"));

    const QString debs = cacheDir + QStringLiteral("/debs");
    QDir(debs).removeRecursively();
    QDir().mkpath(debs);
    // One quick try: without a network the test is skipped, not kept waiting.
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-o"),
                             QStringLiteral("Acquire::Retries=0"), QStringLiteral("-o"),
                             QStringLiteral("Acquire::http::Timeout=20")};
    // As root apt would hand the download to its own user, who may not write the build folder.
    if (::geteuid() == 0)
        arguments << QStringLiteral("-o") << QStringLiteral("APT::Sandbox::User=root");
    arguments << QStringLiteral("download") << QStringLiteral("chrony");
    QString output;
    if (run(aptGet, arguments, debs, 120000, &output) != 0)
        return unavailable(
            QStringLiteral("chrony cannot be downloaded (apt-get download chrony: %1)")
                .arg(lastLine(output)));
    const QStringList found = QDir(debs).entryList({QStringLiteral("chrony_*.deb")}, QDir::Files);
    if (found.size() != 1)
        return unavailable(QStringLiteral("apt-get download chrony left %1 packages in %2")
                               .arg(found.size())
                               .arg(debs));

    // Unpacked beside, then moved into place: a half-unpacked tree never counts as there.
    const QString unpacking = cacheDir + QStringLiteral("/root.new");
    QDir(unpacking).removeRecursively();
    QDir(root).removeRecursively();
    if (run(dpkg, {QStringLiteral("-x"), QDir(debs).filePath(found.first()), unpacking}, debs,
            60000, &output) != 0)
        return unavailable(QStringLiteral("dpkg -x %1 failed: %2").arg(found.first(), output));
    if (!QDir().rename(unpacking, root) || !executable(programs.chronyd) ||
        !executable(programs.chronyc))
        return unavailable(QStringLiteral("the chrony package holds no chronyd and chronyc"));
    return programs;
}

Chronyd::Chronyd(ChronyPrograms programs, const QString &refclockOptions)
    : m_programs(std::move(programs))
    , m_dir(QDir::tempPath() + QStringLiteral("/horavane3-chronyd-XXXXXX"))
    , m_refclockOptions(refclockOptions)
{}

Chronyd::~Chronyd()
{
    stop();
}

QString Chronyd::refclockSocket() const
{
    return m_dir.filePath(QStringLiteral("chrony.sock"));
}

QString Chronyd::commandSocket() const
{
    return m_dir.filePath(QStringLiteral("chronyd.sock"));
}

QString Chronyd::configFile() const
{
    return m_dir.filePath(QStringLiteral("chrony.conf"));
}

QString Chronyd::log() const
{
    QFile file(logFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString Chronyd::logFile() const
{
    return m_dir.filePath(QStringLiteral("chronyd.stderr"));
}

bool Chronyd::start(int timeoutMs)
{
    const auto fail = [this](const QString &why) {
        m_error = why;
        stop();
        return false;
    };
    if (!m_programs.ok())
        return fail(m_programs.unavailable);
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder: %1").arg(m_dir.errorString()));

    QFile config(configFile());
    const QString conf = QStringLiteral("refclock SOCK %1 %2\n"
                                        "bindcmdaddress %3\n"
                                        "cmdport 0\n"
                                        "port 0\n"
                                        "pidfile %4\n"
                                        "driftfile %5\n"
                                        "logdir %6\n")
                             .arg(refclockSocket(), m_refclockOptions, commandSocket(),
                                  m_dir.filePath(QStringLiteral("chronyd.pid")),
                                  m_dir.filePath(QStringLiteral("chrony.drift")), m_dir.path());
    if (!config.open(QIODevice::WriteOnly) || config.write(conf.toLocal8Bit()) < 0 ||
        !config.flush())
        return fail(QStringLiteral("cannot write %1").arg(configFile()));
    config.close();

    // chronyd switches to the user -u names (its package's _chrony by default, which need not
    // exist here): name the one running the test. Other than root it also needs -U.
    const passwd *user = ::getpwuid(::geteuid());
    if (!user)
        return fail(QStringLiteral("no name for user %1").arg(::geteuid()));
    QStringList arguments = {QStringLiteral("--bounding-set"),
                             QStringLiteral("-sys_time"),
                             QStringLiteral("--inh-caps"),
                             QStringLiteral("-sys_time"),
                             QStringLiteral("--"),
                             m_programs.chronyd,
                             QStringLiteral("-x"),
                             QStringLiteral("-d"),
                             QStringLiteral("-f"),
                             configFile(),
                             QStringLiteral("-u"),
                             QString::fromLocal8Bit(user->pw_name)};
    if (::geteuid() != 0)
        arguments << QStringLiteral("-U");
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(logFile());
    m_process.start(QStringLiteral("setpriv"), arguments);
    if (!m_process.waitForStarted(5000))
        return fail(QStringLiteral("setpriv %1: %2")
                        .arg(arguments.join(QLatin1Char(' ')), m_process.errorString()));

    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (QFileInfo::exists(commandSocket()) && QFileInfo::exists(refclockSocket()))
            return true;
        if (m_process.waitForFinished(20))
            return fail(QStringLiteral("chronyd ended (status %1): %2")
                            .arg(m_process.exitCode())
                            .arg(log().trimmed()));
    }
    return fail(QStringLiteral("chronyd made no sockets within %1 ms: %2")
                    .arg(timeoutMs)
                    .arg(log().trimmed()));
}

void Chronyd::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList Chronyd::chronyc(const QString &command, QString *error) const
{
    QProcess process;
    QStringList arguments = {QStringLiteral("-h"), commandSocket(), QStringLiteral("-c"),
                             QStringLiteral("-n")};
    arguments += command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    process.start(m_programs.chronyc, arguments);
    QString why;
    if (!process.waitForStarted(5000)) {
        why = process.errorString();
    } else if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        why = QStringLiteral("no answer within 10 s");
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    }
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("chronyc %1: %2").arg(command, why);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<Chronyd::Source> Chronyd::source(const QString &refid, QString *error) const
{
    // CSV columns, as chronyc -c prints them:
    //   sources:     mode, state, name, stratum, poll, reach, last rx, adjusted offset, ...
    //   sourcestats: name, NP, NR, span, frequency, freq skew, offset, std dev
    //   tracking:    ref id, name, stratum, ref time, system time, last offset, ...
    const auto row = [&](const QString &command, int nameColumn, int columns) -> QStringList {
        for (const QString &line : chronyc(command, error)) {
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() >= columns && fields[nameColumn] == refid)
                return fields;
        }
        return {};
    };
    const QStringList sources = row(QStringLiteral("sources"), 2, 10);
    const QStringList stats = row(QStringLiteral("sourcestats"), 0, 8);
    const QStringList tracking =
        chronyc(QStringLiteral("tracking"), error).value(0).split(QLatin1Char(','));
    if (sources.isEmpty() || stats.isEmpty() || tracking.size() < 5)
        return std::nullopt;
    Source s;
    s.state = sources[1];
    s.samples = stats[1].toInt();
    s.offset = stats[6].toDouble();
    s.correction = tracking[4].toDouble();
    return s;
}

} // namespace hv::test
