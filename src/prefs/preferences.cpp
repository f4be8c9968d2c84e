// SPDX-License-Identifier: MIT
#include "prefs/preferences.h"

#include "common/echoed.h"
#include "common/typednumber.h"
#include "pctime/chronyfeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cmath>
#include <limits>

namespace hv::prefs {

namespace {

// Reads and writes the panel's preferences as text in a QSettings store and turns that text into
// checked values. Getters go through read(), which yields the fallback when there is no store or
// no such key, and the checked ones return either a value or a failure that tells the user what is
// wrong. Setters go through put(), which skips a value already held, and then sync(). The INI
// constructor decides first whether the file may be opened, read and rewritten; its verdict stays
// in m_canSave, which the setters test before they touch m_settings.
const QString Group = QStringLiteral("Startup");

// Key names are part of the stored format: under a changed name the value already stored is no
// longer found and the fallback takes its place.
constexpr const char *KeyPort = "Orlixcomm";
constexpr const char *KeyEnabled = "Enabled";
constexpr const char *KeyPeriod = "UpdatePeriod";
constexpr const char *KeyDrive = "Drive";
constexpr const char *KeyDirectory = "Directory";
constexpr const char *KeyFileIndex = "FileIndex";

const QString PcClockGroup = QStringLiteral("PcClock");
constexpr const char *KeyMode = "Mode";
constexpr const char *KeySocket = "Socket";
constexpr const char *KeyLineDelay = "LineDelayMs";
// feedsChrony() compares the stored text with these two exactly and storeFeedsChrony() writes
// them, so a changed spelling makes modes already stored unreadable.
const QString ModeStep = QStringLiteral("step");
const QString ModeChrony = QStringLiteral("chrony");

const QString WallGroup = QStringLiteral("Wall");
constexpr const char *KeyNightLevel = "NightLevel";
constexpr const char *KeyNightFrom = "NightFrom";
constexpr const char *KeyNightUntil = "NightUntil";

// The stored text's number, rounded half to even; none when the text is not a finite number.
std::optional<double> storedValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return roundHalfEven(value);
}

// True for a value that spans lines, the trace an unmatched quote leaves. Both the check on
// opening and the rewrite in keepUnreadableFile() rely on it.
bool hasLineBreak(const QVariant &value)
{
    const QString text = value.toString();
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Whether Qt read every line. It reads a group when first asked for it, so all are asked for
// here. An unmatched quote is no format error to Qt: the value takes in every line after it.
bool readsWhole(QSettings &settings)
{
    const QStringList keys = settings.allKeys();
    if (settings.status() != QSettings::NoError)
        return false;
    for (const QString &key : keys) {
        if (hasLineBreak(settings.value(key)))
            return false;
    }
    return true;
}

// Shared last line of both port() failures, so that either way the user learns how to replace the
// stored value.
QString pickPort()
{
    return QObject::tr("Pick the clock's port in the Serial Port list; it is stored once it "
                       "opens.");
}

QString pickFile()
{
    return QObject::tr("Pick the DST file again (TOOLS); it is stored when the panel closes.");
}

} // namespace

// Rounds first and checks the range after, so "32767.4" gives 32767 while "32767.5" rounds to
// 32768 and gives none. The check must precede the cast, because converting a double that does not
// fit the integer type is undefined.
std::optional<std::int16_t> storedNumber(const QString &text)
{
    const auto rounded = storedValue(text);
    if (!rounded || *rounded < std::numeric_limits<std::int16_t>::min() ||
        *rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*rounded);
}

// Leaves m_settings null while m_canSave is already true, so whoever uses this constructor must
// set m_settings before any setter runs.
Preferences::Preferences() = default;

Preferences::Preferences(const QString &iniFile)
    : m_file(iniFile)
{
    // A FIFO or a device would block the open until a writer came, perhaps for ever.
    const QFileInfo info(iniFile);
    // A missing file passes this test: QSettings then starts out empty and the getters use their
    // fallbacks. On this early return m_settings stays null, which read() and location() allow
    // for.
    if (info.exists() && !info.isFile()) {
        m_readProblem = QObject::tr("The preferences file %1 is not a regular file; it is not "
                                    "read, the defaults are used and nothing is saved this run\n"
                                    "Remove it or move it away, then start the panel again.")
                            .arg(iniFile);
        m_canSave = false;
        return;
    }
    m_settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    if (readsWhole(*m_settings))
        return;
    // The status is looked at only after readsWhole(), which makes QSettings read all its groups
    // and so brings out the errors.
    if (m_settings->status() == QSettings::AccessError) {
        // Writing a file we could not read would replace what it holds.
        m_readProblem = QObject::tr("The preferences file %1 cannot be read; the defaults are "
                                    "used and nothing is saved this run\n"
                                    "Make it readable and writable for your user (chmod u+rw "
                                    "%1), then start the panel again.")
                            .arg(iniFile);
        m_canSave = false;
        return;
    }
    // Reached on a format error, and also with status NoError when a value holds a line break.
    keepUnreadableFile();
}

// Defined here, where QSettings is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
Preferences::~Preferences() = default;

void Preferences::keepUnreadableFile()
{
    // Qt would write back only what it could read: the original goes beside it first.
    const QString bad = m_file + QStringLiteral(".bad");
    // QFile::copy() refuses to overwrite, so a .bad file from an earlier run has to go first. Only
    // the latest unreadable file is therefore kept.
    QFile::remove(bad);
    QFile original(m_file);
    if (!original.copy(bad)) {
        m_readProblem = QObject::tr("The preferences file %1 could not be read in full and could "
                                    "not be kept as %2 (%3); it is left as it is and nothing is "
                                    "saved this run\n"
                                    "Make its folder writable, or mend the file by hand (an "
                                    "unmatched quote, say), then start the panel again.")
                            .arg(m_file, bad, original.errorString());
        // m_settings stays in place, so the values that were read still serve this run; only
        // writing is barred, since it would drop the rest of the file with no copy kept.
        m_canSave = false;
        return;
    }
    // Held apart from m_readProblem because the message ends in one of two ways, depending on
    // whether the rewrite below works.
    const QString kept = QObject::tr("The preferences file %1 could not be read in full; the "
                                     "original is kept as %2 and the values that could be read "
                                     "are used")
                             .arg(m_file, bad);
    m_readProblem = kept + QObject::tr("\nCheck the panel's settings and set again any that are "
                                       "not as you left them.");

    // Written anew from what was read, less the values that took in the lines after them.
    QList<std::pair<QString, QVariant>> readable;
    // Collected before clear(), which empties the same store these values come from.
    for (const QString &key : m_settings->allKeys()) {
        const QVariant value = m_settings->value(key);
        if (!hasLineBreak(value))
            readable.append({key, value});
    }
    m_settings->clear();
    for (const auto &[key, value] : readable)
        m_settings->setValue(key, value);
    // Forces the rewrite onto the disk now, so that the new reader below sees its result and not
    // the old contents.
    m_settings->sync();
    // A fresh reader: the old one keeps its format error for ever, so it could not tell
    // whether a later save worked.
    m_settings = std::make_unique<QSettings>(m_file, QSettings::IniFormat);
    // If the rewrite did not reach the file, the old fault is still there and shows again here.
    // Saving is then barred for the run, while the values that can be read remain in use.
    if (!readsWhole(*m_settings)) {
        m_readProblem = kept + QObject::tr("; it could not be written anew, so nothing is saved "
                                           "this run\nMake the file and its folder writable for "
                                           "your user, then start the panel again.");
        m_canSave = false;
    }
}

// Uses storedValue() and not storedNumber(), so that "70000" is reported as out of range and not
// as no number.
Stored<std::int16_t> Preferences::port() const
{
    const QString text = read(KeyPort, QStringLiteral("1"));
    const auto value = storedValue(text);
    if (!value)
        return {std::nullopt, Status::failure(QObject::tr("Stored port \"%1\" is not a number; "
                                                          "Com%2 to Com%3\n%4")
                                                  .arg(echoed(text))
                                                  .arg(FirstPort)
                                                  .arg(LastPort)
                                                  .arg(pickPort()))};
    // Tests the rounded value: "50.5" rounds to 50 and is accepted, "0.5" rounds to 0 and is
    // refused. The range also guarantees that the cast below fits 16 bits.
    if (*value < FirstPort || *value > LastPort)
        return {std::nullopt,
                Status::failure(QObject::tr("Stored port %1 is out of range; Com%2 to Com%3\n%4")
                                    .arg(echoed(text.trimmed()))
                                    .arg(FirstPort)
                                    .arg(LastPort)
                                    .arg(pickPort()))};
    return {static_cast<std::int16_t>(*value), Status::success()};
}

// Goes by the rounded number, not the exact text: "0.4" reads as 0 and gives false, while "1.5"
// rounds to 2 and is a failure.
Stored<bool> Preferences::updateEnabled() const
{
    const QString text = read(KeyEnabled, QStringLiteral("0"));
    const auto n = storedNumber(text);
    if (n && (*n == 0 || *n == 1))
        return {*n == 1, Status::success()};
    return {std::nullopt,
            Status::failure(
                QObject::tr("The stored \"Update PC Clock\" state \"%1\" is neither 0 nor 1\n"
                            "Tick or clear \"Update PC Clock\" to store it again.")
                    .arg(echoed(text)))};
}

// The text is returned unchecked, so the caller must cope with anything a hand-edited store may
// hold.
QString Preferences::updatePeriod() const
{
    return read(KeyPeriod, QStringLiteral("10"));
}

QString Preferences::drive() const
{
    const QString stored = read(KeyDrive, QString());
    // read() returns its fallback only for a missing key; a key stored with empty text comes back
    // empty, and this test covers both.
    return stored.isEmpty() ? defaultDrive() : stored;
}

QString Preferences::directory() const
{
    const QString stored = read(KeyDirectory, QString());
    return stored.isEmpty() ? defaultDirectory() : stored;
}

Stored<std::int16_t> Preferences::fileIndex() const
{
    const QString text = read(KeyFileIndex, QStringLiteral("-1"));
    if (const auto n = storedNumber(text))
        return {n, Status::success()};
    // storedNumber() gives none for two reasons. If the text still has a finite value, as "40000"
    // has, the number was merely too large or too small for 16 bits; otherwise it was no number at
    // all.
    if (storedValue(text))
        return {
            std::nullopt,
            Status::failure(QObject::tr("The stored file index %1 is out of range (-1 to %2)\n%3")
                                .arg(echoed(text.trimmed()))
                                .arg(std::numeric_limits<std::int16_t>::max())
                                .arg(pickFile()))};
    return {std::nullopt,
            Status::failure(QObject::tr("The stored file index \"%1\" is not a number\n%2")
                                .arg(echoed(text), pickFile()))};
}

// Stores the number as given; the range is checked when port() reads it back.
bool Preferences::storePort(int port)
{
    return write(KeyPort, QString::number(port));
}

bool Preferences::storeUpdateEnabled(bool enabled)
{
    return write(KeyEnabled, enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Preferences::storeUpdatePeriod(int seconds)
{
    return write(KeyPeriod, QString::number(seconds));
}

bool Preferences::storePickers(const QString &directory, const QString &drive, int fileIndex)
{
    // Must come before put(), which uses m_settings without a test; it is null when the file was
    // never opened.
    if (!m_canSave)
        return false;
    // Not ||: each of the three must be put whatever the others did.
    const bool changed = put(KeyDirectory, directory) | put(KeyDrive, drive) |
                         put(KeyFileIndex, QString::number(fileIndex));
    // One sync covers all three values, and when none changed the call succeeds without touching
    // the disk.
    return !changed || sync();
}

Stored<bool> Preferences::feedsChrony() const
{
    const QString text = read(PcClockGroup, KeyMode, ModeStep).trimmed();
    // Spaces around the word are ignored but case is not: "Chrony" is a failure.
    if (text == ModeStep || text == ModeChrony)
        return {text == ModeChrony, Status::success()};
    return {std::nullopt,
            Status::failure(QObject::tr("The stored PC clock mode \"%1\" is neither \"%2\" nor "
                                        "\"%3\"; the panel steps the PC clock")
                                .arg(echoed(text), ModeStep, ModeChrony))};
}

// Text of nothing but spaces is trimmed to empty and so also gives the default socket.
QString Preferences::chronySocket() const
{
    const QString stored = read(PcClockGroup, KeySocket, QString()).trimmed();
    return stored.isEmpty() ? QString::fromLatin1(pctime::DefaultChronySocket) : stored;
}

// Keeps fractions, unlike the port and the file index: "2.5" stays 2.5. Both limits are allowed,
// so -1000 and 1000 pass and 1000.5 fails.
Stored<double> Preferences::lineDelayMs() const
{
    const QString text = read(PcClockGroup, KeyLineDelay, QStringLiteral("0"));
    bool ok = false;
    const double ms = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(ms) && std::abs(ms) <= LongestLineDelayMs)
        return {ms, Status::success()};
    return {std::nullopt,
            Status::failure(QObject::tr("The stored line delay \"%1\" is not a number of "
                                        "milliseconds from -%2 to %2; 0 is used")
                                .arg(echoed(text))
                                .arg(LongestLineDelayMs))};
}

bool Preferences::storeFeedsChrony(bool feeds)
{
    return write(PcClockGroup, KeyMode, feeds ? ModeChrony : ModeStep);
}

bool Preferences::storeChronySocket(const QString &path)
{
    // Counts as success, and a path stored earlier stays in force.
    if (path.trimmed().isEmpty())
        return true;
    return write(PcClockGroup, KeySocket, path.trimmed());
}

bool Preferences::storeLineDelayMs(double ms)
{
    // Twelve significant digits drop binary rounding noise: 0.1 + 0.2 is stored as "0.3".
    return write(PcClockGroup, KeyLineDelay, QString::number(ms, 'g', 12));
}

namespace {

// A whole number from `low` to `high` as stored; why not, in words that end with what is used.
Stored<int> storedWhole(const QString &text, int low, int high, const QString &what,
                        const QString &used)
{
    bool whole = false;
    // toInt() does not round, so "6.5" and "22.0" are refused here though storedNumber() would
    // take them. On failure n is 0, itself a valid hour, which is why whole must be tested too.
    const int n = text.trimmed().toInt(&whole);
    if (whole && n >= low && n <= high)
        return {n, Status::success()};
    return {std::nullopt, Status::failure(QObject::tr("The stored %1 \"%2\" is not a whole number "
                                                      "from %3 to %4; %5")
                                              .arg(what, text)
                                              .arg(low)
                                              .arg(high)
                                              .arg(used) +
                                          QObject::tr("\nChoose the night again in the wall "
                                                      "view's menu (right click, or the Menu "
                                                      "key)."))};
}

} // namespace

Stored<int> Preferences::wallNightLevel() const
{
    return storedWhole(read(WallGroup, KeyNightLevel, QStringLiteral("100")), DimmestNightLevel,
                       100, QObject::tr("wall view's night brightness"),
                       QObject::tr("the wall view is not dimmed"));
}

// Checked by itself and not against wallNightUntil(): in the defaults, 22 and 6, the start is the
// larger number.
Stored<int> Preferences::wallNightFrom() const
{
    return storedWhole(read(WallGroup, KeyNightFrom, QStringLiteral("22")), 0, 23,
                       QObject::tr("hour the wall view's night begins"), QObject::tr("22 is used"));
}

Stored<int> Preferences::wallNightUntil() const
{
    return storedWhole(read(WallGroup, KeyNightUntil, QStringLiteral("6")), 0, 23,
                       QObject::tr("hour the wall view's night ends"), QObject::tr("6 is used"));
}

bool Preferences::storeWallNight(int level, int fromHour, int untilHour)
{
    // Guards the put() calls below, which need an open store.
    if (!m_canSave)
        return false;
    // Not ||: each of the three must be put whatever the others did.
    const bool changed = put(WallGroup, KeyNightLevel, QString::number(level)) |
                         put(WallGroup, KeyNightFrom, QString::number(fromHour)) |
                         put(WallGroup, KeyNightUntil, QString::number(untilHour));
    return !changed || sync();
}

QString Preferences::read(const char *key, const QString &fallback) const
{
    return read(Group, key, fallback);
}

QString Preferences::read(const QString &group, const char *key, const QString &fallback) const
{
    // Lets every getter work without a store, as if nothing had been stored.
    if (!m_settings)
        return fallback;
    // The group and key join into one path such as "Wall/NightFrom". toString() also turns a value
    // held as a number into text for the parsers.
    return m_settings->value(group + QLatin1Char('/') + QLatin1String(key), fallback).toString();
}

bool Preferences::write(const char *key, const QString &value)
{
    return write(Group, key, value);
}

bool Preferences::write(const QString &group, const char *key, const QString &value)
{
    if (!m_canSave)
        return false;
    // An unchanged value returns true at once; only a changed one is synced, and the result is
    // then that of the sync.
    return !put(group, key, value) || sync();
}

bool Preferences::put(const char *key, const QString &value)
{
    return put(Group, key, value);
}

// Changes only what QSettings holds in memory; the caller must have checked m_canSave and must
// call sync() when this returns true.
bool Preferences::put(const QString &group, const char *key, const QString &value)
{
    const QString path = group + QLatin1Char('/') + QLatin1String(key);
    const QVariant held = m_settings->value(path);
    // The type counts as well as the text: an unquoted comma in an INI value makes QSettings read
    // a list, whose toString() is empty when it has several items. Without the type test, storing
    // an empty text would seem unchanged and leave the list there.
    if (held.isValid() && held.typeId() == QMetaType::QString && held.toString() == value)
        return false;
    m_settings->setValue(path, value);
    return true;
}

// QSettings reports a failed write only through its status, so it has to be asked after the sync.
bool Preferences::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString Preferences::location() const
{
    // Without a store the file name given to the constructor still tells the user which file is
    // meant.
    return m_settings ? m_settings->fileName() : m_file;
}

QString Preferences::whyNotSaved() const
{
    // The store is written through a new file beside it: try the same, a block's worth.
    const QFileInfo file(location());
    const QString folder = file.absolutePath();
    // A folder that cannot be made shows in the probe's own failure.
    QDir().mkpath(folder);
    // Qt replaces the XXXXXX to make the name unique, and the probe removes its file when it goes
    // out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.HV7PANEL-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    const QByteArray block(4096, ' ');
    // Creating an empty file can succeed on a full disk, so data is written as well; flush() is
    // needed because QFile buffers it and the error may show only then.
    if (probe.write(block) != block.size() || !probe.flush())
        return probe.errorString();
    // Asked after the probe, for the case where the folder takes new files but the preferences
    // file itself is read-only.
    if (file.exists() && !file.isWritable())
        return QObject::tr("%1 is read-only").arg(file.filePath());
    return QObject::tr("the system gave no reason");
}

} // namespace hv::prefs
