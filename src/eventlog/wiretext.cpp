// SPDX-License-Identifier: MIT
#include "wiretext.h"

#include "config/valuetables.h"
#include "link/commandcodes.h"
#include "link/commandframe.h"
#include "models/clockmodels.h"
#include "reports/dumpdecode.h"
#include "reports/timereport.h"

#include <QCoreApplication>

#include <vector>

namespace hv::eventlog {

namespace {

using reports::twoDigit;

// Turns the bytes sent to and received from the clock into log lines: the hex first, then the
// words. sentText() cuts a write with framesOf() and gives each whole frame's code and arguments
// to commandWords(), which leaves wrapped receiver messages to gnssText(). timeFrameText() and
// dumpFrameText() put the markers back around a payload and take its fields from the reports
// decoders. Bad input still gives a line: the helpers name an unknown value by its number, and
// lengths are checked before bytes are read. No state is kept between calls.
QString tr(const char *text)
{
    return QCoreApplication::translate("hv::eventlog", text);
}

// Gives a byte as 0 to 255; a signed char would widen FA to -6 instead of 250. The index must be
// inside the array, so callers check the size first.
std::uint8_t at(const QByteArray &bytes, qsizetype i)
{
    return static_cast<std::uint8_t>(bytes.at(i));
}

// A list's entry for a value the clock was sent, or the value when no entry has it.
QString entry(const QStringList &rows, int value)
{
    // The value sent is the row's index: with four rows, 3 is the last entry and 4 reads "4 (no
    // such entry)".
    if (value >= 0 && value < rows.size())
        return rows.at(value);
    return tr("%1 (no such entry)").arg(value);
}

QString onOff(int value)
{
    return value == 0 ? tr("off") : value == 1 ? tr("on") : tr("%1 (not 0 or 1)").arg(value);
}

// Looks a zone up by the code stored in its row, not by the row's position. simplified() trims the
// list text and folds runs of spaces, so it fits into a sentence.
QString zoneText(int code)
{
    for (const config::ZoneRow &row : config::zoneRows())
        if (row.code == code)
            return row.text.simplified();
    return tr("code %1 (no such zone)").arg(code);
}

QString modelName(int productCode)
{
    // The name is tested by its first character, so an empty one, not a null pointer, marks a
    // model without a name.
    const char *name = models::clockModel(productCode).name;
    return *name ? QLatin1String(name) : tr("product code %1").arg(productCode);
}

// The name of the model that takes codes 10 and 11 as steps, for a reading given as an aside.
QString stepsModelName()
{
    for (int code = 0; code < 8; ++code)
        if (models::clockModel(code).extras == models::Extras::StepsAndPolarity)
            return modelName(code);
    return QString();
}

// A value that is neither step is shown as it came: 7 with "5 ms" reads "step 5 ms, 7 (not 1 or
// 2)".
QString stepText(int value, const QString &what)
{
    if (value == link::code::StepAdvance)
        return tr("advance %1").arg(what);
    if (value == link::code::StepRetard)
        return tr("retard %1").arg(what);
    return tr("step %1, %2 (not 1 or 2)").arg(what).arg(value);
}

// Codes 10 and 11: the offset a VR-730 or VR-760 sets, or the step a VR-610 makes.
QString offsetOrStep(const QString &offset, const QString &step, std::optional<int> prodId)
{
    // Before the first settings report the model counts as having no extras, which leads past both
    // tests below to the text with both readings.
    const models::Extras extras =
        prodId ? models::clockModel(*prodId).extras : models::Extras::None;
    if (extras == models::Extras::Offsets)
        return offset;
    if (extras == models::Extras::StepsAndPolarity)
        return step;
    return tr("%1 (on a %2: %3)").arg(offset, stepsModelName(), step);
}

// The shortest message is 2 + 2 + 0 + 1 + 2 = 7 bytes, with an empty payload. The size test
// therefore keeps the fixed positions below inside the array. The caller has already matched the
// "@@".
QString gnssText(const QByteArray &message)
{
    // "@@", two letters, payload, checksum, CR LF.
    if (message.size() < 7 || !message.endsWith("\r\n"))
        return tr("GNSS message without its CR LF");
    const QString letters = QString::fromLatin1(message.mid(2, 2));
    const QByteArray payload = message.mid(4, message.size() - 7);
    std::uint8_t sum = 0;
    // Covers the letters and the payload, and stops before the checksum itself. In an 8-byte
    // message these are bytes 2, 3 and 4, with the checksum at 5.
    for (qsizetype i = 2; i < message.size() - 3; ++i)
        sum ^= at(message, i);
    const std::uint8_t checksum = at(message, message.size() - 3);

    QString words;
    // Each known pair of letters is tied to its payload length, so the reads below stay in range;
    // another length falls through to the plain byte count.
    if (letters == QLatin1String("Sc") && payload.size() == 1) {
        static const std::pair<std::uint8_t, const char *> systems[] = {
            {0x01, "GPS"},    {0x02, "GLONASS"}, {0x04, "Galileo"},
            {0x08, "BeiDou"}, {0x10, "QZSS"},    {0x80, "SBAS"}};
        QStringList names;
        // A mask of 0x05 gives "GPS, Galileo". Bits outside the table add no name, so 0x20 alone
        // reads "none".
        for (const auto &[bit, name] : systems)
            if (at(payload, 0) & bit)
                names << QLatin1String(name);
        words =
            tr("systems %1").arg(names.isEmpty() ? tr("none") : names.join(QLatin1String(", ")));
    } else if (letters == QLatin1String("St") && payload.size() == 1) {
        words = tr("time mode %1").arg(at(payload, 0));
    } else if (letters == QLatin1String("Sm") && payload.size() == 1) {
        words = tr("save the receiver's settings to flash");
    } else if (letters == QLatin1String("Gb") && payload.size() == 10) {
        // The year comes high byte first: 07 E9 is 7 * 256 + 233 = 2025.
        words = tr("receiver date %1-%2-%3")
                    .arg(twoDigit(at(payload, 0)), twoDigit(at(payload, 1)))
                    .arg(at(payload, 2) * 256 + at(payload, 3));
    } else {
        words = tr("%1 payload bytes").arg(payload.size());
    }
    // Both texts go in with one arg() call, so a "%2" among the raw letters is not taken for a
    // place marker.
    QString text = tr("GNSS %1: %2").arg(letters, words);
    // A wrong checksum does not hide the words; both values are added after them.
    if (checksum != sum)
        text += tr(", checksum %1 where %2 is due")
                    .arg(hexText(QByteArray(1, char(checksum))), hexText(QByteArray(1, char(sum))));
    return text;
}

// The words for one command frame: its code and arguments.
QString commandWords(std::uint8_t code, const QByteArray &args, std::optional<int> prodId)
{
    namespace c = link::code;
    // Does not check the index, so it is used only after the argument count has been tested.
    const auto arg = [&args](qsizetype i) { return int(at(args, i)); };
    // How many argument bytes each fixed-length code carries, and its name for a frame that
    // does not carry them.
    struct Shape
    {
        std::uint8_t code;
        int args;
        const char *name;
    };
    // The names are plain literals, translated when a line is made. Code 27 is not in the table
    // because its length varies.
    static const Shape shapes[] = {
        {c::ReadDevice, 0, "read device"},
        {c::ResyncNow, 0, "resync SMPTE now"},
        {c::SetTime, 3, "set time"},
        {c::SetDate, 3, "set date"},
        {c::TimeZone, 1, "time zone"},
        {c::AutoDst, 1, "auto DST"},
        {c::SmpteMode, 1, "SMPTE mode"},
        {c::SmpteWindow, 1, "SMPTE window"},
        {c::SmpteDate, 1, "SMPTE date"},
        {c::SecondOffset, 1, "second offset or 5 ms step"},
        {c::MilliOffset, 1, "millisecond offset or hour step"},
        {c::Kr1HourFormat, 1, "KR1 hour format"},
        {c::ResyncTime, 3, "SMPTE resync time"},
        {c::ResyncEnable, 1, "SMPTE resync at that time"},
        {c::Relay1, 2, "relay 1 time"},
        {c::Relay1 + 1, 2, "relay 2 time"},
        {c::Relay1 + 2, 2, "relay 3 time"},
        {c::Relay1 + 3, 2, "relay 4 time"},
        {c::FactoryDefaults, 0, "restore factory defaults"},
        {c::TimeCode, 1, "time code"},
        {c::DstHeader, 5, "DST table header"},
        {c::DstPart1, 32, "DST table bytes 1-32"},
        {c::DstPart2, 32, "DST table bytes 33-64"},
        {c::DstPart3, 32, "DST table bytes 65-96"},
        {c::DisplayFormat, 1, "display format"},
    };
    // Here the arguments tell the two meanings apart: "@@" starts a receiver message, and a single
    // byte is a sync polarity.
    if (code == c::GnssMessage) {
        if (args.startsWith("@@"))
            return gnssText(args);
        if (args.size() == 1)
            return tr("sync polarity %1").arg(entry(config::syncPolarityRows(), arg(0)));
        return tr("code 27 with %1 argument bytes: neither a GNSS message nor a sync polarity")
            .arg(args.size());
    }
    const Shape *shape = nullptr;
    for (const Shape &s : shapes)
        if (s.code == code)
            shape = &s;
    if (!shape)
        return tr("unknown command code %1").arg(code);
    // Past this test the arguments the table promises are there, so the cases below index them
    // without looking at the size again. A new case needs its row in the table first.
    if (args.size() != shape->args)
        return tr("%1 with %2 argument bytes, not %3")
            .arg(tr(shape->name))
            .arg(args.size())
            .arg(shape->args);

    switch (code) {
    case c::SetTime:
        return tr("set time %1:%2:%3 UTC")
            .arg(twoDigit(arg(0)), twoDigit(arg(1)), twoDigit(arg(2)));
    case c::SetDate: // day, month, year; shown in the clock's own month-first order
        // The arguments 9, 3, 25 read "set date 03-09-2025 UTC".
        return tr("set date %1-%2-20%3 UTC")
            .arg(twoDigit(arg(1)), twoDigit(arg(0)), twoDigit(arg(2)));
    case c::TimeZone:
        return tr("time zone %1").arg(zoneText(arg(0)));
    case c::AutoDst:
        return tr("auto DST %1").arg(onOff(arg(0)));
    case c::SmpteMode:
        return tr("SMPTE mode %1").arg(entry(config::smpteModeRows(), arg(0)));
    case c::SmpteWindow:
        return tr("SMPTE window %1").arg(entry(config::smpteWindowRows(), arg(0)));
    case c::SmpteDate:
        return tr("SMPTE date %1").arg(entry(config::smpteDateRows(), arg(0)));
    case c::SecondOffset:
        // Both readings are worked out before the model is considered, so a 5 also makes a "not 1
        // or 2" step text, which is dropped on a model that takes offsets.
        return offsetOrStep(tr("second offset %1 s").arg(entry(config::secondOffsetRows(), arg(0))),
                            stepText(arg(0), tr("5 ms")), prodId);
    case c::MilliOffset:
        // Sent as the list's row plus one.
        return offsetOrStep(
            arg(0) >= 1 && arg(0) <= config::milliOffsetRows().size()
                ? tr("millisecond offset %1 ms").arg(config::milliOffsetRows().at(arg(0) - 1))
                : tr("millisecond offset %1 (no such entry)").arg(arg(0)),
            stepText(arg(0), tr("one hour")), prodId);
    case c::Kr1HourFormat:
        return tr("KR1 hour format %1").arg(entry(config::hourFormatRows(), arg(0)));
    case c::ResyncTime:
        return tr("SMPTE resync time %1:%2:%3")
            .arg(twoDigit(arg(0)), twoDigit(arg(1)), twoDigit(arg(2)));
    case c::ResyncEnable:
        return tr("SMPTE resync at that time %1").arg(onOff(arg(0)));
    case c::TimeCode:
        return tr("time code %1").arg(entry(config::timeCodeRows(), arg(0)));
    case c::DisplayFormat:
        return tr("display format %1").arg(entry(config::hourFormatRows(), arg(0)));
    default:
        break;
    }
    // The four relays have consecutive codes, so the distance from the first gives the number:
    // Relay1 + 2 is relay 3.
    if (code >= c::Relay1 && code < c::Relay1 + 4)
        return tr("relay %1 at %2:%3")
            .arg(code - c::Relay1 + 1)
            .arg(entry(config::relayRows(), arg(0)), entry(config::relayRows(), arg(1)));
    // What is left has no arguments, or DST table bytes that the hex already shows, so the name is
    // enough.
    return tr(shape->name);
}

// A report frame as it came over the line: its markers around its payload.
template<std::size_t N>
QByteArray framed(char start, const std::array<std::uint8_t, N> &payload, char end)
{
    QByteArray bytes(1, start);
    // The length is given, so a zero byte in the payload does not end the copy.
    bytes.append(reinterpret_cast<const char *>(payload.data()), qsizetype(N));
    bytes.append(end);
    return bytes;
}

// The frames of one write. A frame ends at the trailer FA 85, except that a GNSS message may
// hold those bytes itself: it ends at its CR LF followed by code 27 and the trailer.
std::vector<QByteArray> framesOf(const QByteArray &write)
{
    static const QByteArray trailer("\xFA\x85");
    static const QByteArray gnssEnd("\r\n\x1B\xFA\x85");
    std::vector<QByteArray> frames;
    qsizetype from = 0;
    // Each pass moves at least one byte on, so the loop ends, and the frames put together give
    // back the whole write. An empty write gives no frames.
    while (from < write.size()) {
        qsizetype end = -1;
        if (write.mid(from, 2) == "@@") {
            // The search starts after the "@@" and the two letters. If the long ending is not
            // found, the plain trailer below decides.
            const qsizetype found = write.indexOf(gnssEnd, from + 4);
            if (found >= 0)
                end = found + gnssEnd.size();
        }
        if (end < 0) {
            const qsizetype found = write.indexOf(trailer, from);
            // Bytes after the last trailer become a frame of their own, which sentText() reports
            // as not whole.
            end = found >= 0 ? found + trailer.size() : write.size();
        }
        frames.push_back(write.mid(from, end - from));
        from = end;
    }
    return frames;
}

} // namespace

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QStringList sentText(const QByteArray &write, std::optional<int> prodId)
{
    QStringList lines;
    for (const QByteArray &frame : framesOf(write)) {
        // The code is the third byte from the end: 01 FA 85 is code 01 without arguments. The
        // length test is needed because a bare FA 85 also ends in the trailer.
        const bool whole =
            frame.size() >= link::CommandOverhead && frame.endsWith(QByteArray("\xFA\x85"));
        const QString words =
            whole ? commandWords(at(frame, frame.size() - 3), frame.left(frame.size() - 3), prodId)
                  : tr("not a whole command frame: no code and FA 85 at its end");
        lines << QStringLiteral("TX %1  %2").arg(hexText(frame), words);
    }
    return lines;
}

bool timeFrameDamaged(const link::TimePayload &payload, bool satellitesJudged)
{
    return !reports::soundFrame(payload, satellitesJudged);
}

QString timeFrameText(const link::TimePayload &payload, bool satellitesJudged)
{
    const reports::ClockReport report = reports::clockReport(payload);
    QString words = tr("time %1 %2, %3 satellites")
                        .arg(report.time, report.date, reports::satelliteText(payload));
    // Only the first reason found is told: time, then date, then satellites. A leap second has no
    // ordinary time of day and so is let through the first test. Whatever soundFrame() refuses
    // after that is put down to the satellite count, so a new rule there needs its own words here.
    if (!report.timeOfDay && !report.leapSecond)
        words += tr(", damaged: no such time of day");
    else if (!report.day)
        words += tr(", damaged: no such date");
    else if (!reports::soundFrame(payload, satellitesJudged))
        words += tr(", damaged: more than %1 satellites").arg(reports::MostSatellites);
    else if (report.leapSecond)
        words += tr(", leap second");
    return QStringLiteral("RX %1  %2").arg(hexText(framed('\xFF', payload, '\xFE')), words);
}

QString dumpFrameText(const link::DumpPayload &payload)
{
    // The dump carries its own product code, so the model is named without the prodId that
    // sentText() needs.
    const reports::DumpFields f = reports::decodeDump(payload);
    const QString words =
        tr("settings dump: %1, zone %2, auto DST %3, time code %4, display %5, SMPTE mode %6")
            .arg(modelName(f.prodId), zoneText(f.zoneCode), onOff(f.autoDst ? 1 : 0),
                 entry(config::timeCodeRows(), f.timeCode),
                 entry(config::hourFormatRows(), f.displayFormat),
                 entry(config::smpteModeRows(), f.smpteMode));
    return QStringLiteral("RX %1  %2").arg(hexText(framed('\xFD', payload, '\xFC')), words);
}

} // namespace hv::eventlog
