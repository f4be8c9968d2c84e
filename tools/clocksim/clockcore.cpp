// SPDX-License-Identifier: MIT
#include "clockcore.h"

#include "models.h"
#include "settingfields.h"

#include <QStringList>

namespace hv::clocksim {

namespace {

QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString hex2(int v)
{
    return QStringLiteral("0x") +
           QString::number(v, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

ClockCore::Outcome accepted(const QString &words, bool dump = false)
{
    return {words, true, dump};
}

ClockCore::Outcome ignored(const QString &words)
{
    return {words + QStringLiteral(": ignored"), false, false};
}

QString signedNumber(int v)
{
    return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v);
}

} // namespace

bool ClockSettings::operator==(const ClockSettings &o) const
{
    return zoneCode == o.zoneCode && autoDst == o.autoDst && smpteMode == o.smpteMode &&
           smpteWindow == o.smpteWindow && smpteDate == o.smpteDate && kr1Hour24 == o.kr1Hour24 &&
           resyncEnabled == o.resyncEnabled && resyncHours == o.resyncHours &&
           resyncMinutes == o.resyncMinutes && resyncSeconds == o.resyncSeconds &&
           milliCode == o.milliCode && secondCode == o.secondCode &&
           syncPolarity == o.syncPolarity && relayMinute == o.relayMinute &&
           relaySecond == o.relaySecond && timeCode == o.timeCode && display24 == o.display24;
}

ClockSettings factorySettings()
{
    ClockSettings s;
    s.zoneCode = 0x05;
    s.autoDst = true;
    s.smpteMode = 0;
    s.smpteWindow = 2;
    s.smpteDate = 0;
    s.kr1Hour24 = true;
    s.resyncEnabled = false;
    s.milliCode = 50;
    s.secondCode = 10;
    s.syncPolarity = 0;
    s.timeCode = 1;
    s.display24 = true;
    return s;
}

ClockCore::ClockCore(int model)
    : m_model(model & kProductCodeMask)
    , m_settings(factorySettings())
{}

void ClockCore::wanderSatellites(int delta)
{
    m_satellites = std::min(14, std::max(6, m_satellites + delta));
}

void ClockCore::restoreFactorySettings()
{
    m_settings = factorySettings();
    m_dst = DstUpload{};
    restoreStuck();
}

void ClockCore::setStuckSetting(const StuckSetting &stuck)
{
    m_stuckField = fieldIndex(stuck.name);
    m_stuckValue = stuck.value;
    restoreStuck();
}

bool ClockCore::restoreStuck()
{
    if (m_stuckField < 0)
        return false;
    const SettingField &f = settingFields()[std::size_t(m_stuckField)];
    if (f.get(m_settings) == m_stuckValue)
        return false;
    f.set(m_settings, m_stuckValue);
    return true;
}

QDateTime ClockCore::clockUtc(qint64 hostUtcMs) const
{
    return QDateTime::fromMSecsSinceEpoch(hostUtcMs + m_offsetMs, Qt::UTC);
}

QDateTime ClockCore::clockLocal(qint64 hostUtcMs) const
{
    int zoneMinutes = 0;
    zoneOffsetMinutes(m_settings.zoneCode, &zoneMinutes); // an unknown code counts as UTC
    QDateTime local = clockUtc(hostUtcMs).addSecs(qint64(zoneMinutes) * 60);
    if (m_settings.autoDst && summerTimeActive(local))
        local = local.addSecs(3600);
    return local;
}

TimePayload ClockCore::timePayload(qint64 hostUtcMs) const
{
    const QDateTime local = clockLocal(hostUtcMs);
    TimePayload p{}; // positions 1-5 unused: zero
    p[5] = std::uint8_t(local.time().second());
    p[6] = std::uint8_t(local.date().day());
    p[7] = std::uint8_t(local.date().month());
    p[8] = std::uint8_t(local.date().year() % 100);
    p[9] = std::uint8_t(local.time().hour());
    p[10] = std::uint8_t(local.time().minute());
    p[11] = std::uint8_t(m_satellites);
    return p;
}

DumpPayload ClockCore::dumpPayload() const
{
    const ClockSettings &s = m_settings;
    DumpPayload p{};
    p[0] = std::uint8_t((s.zoneCode & 0x3F) | (s.autoDst ? 0x40 : 0));
    p[1] = std::uint8_t((m_model & kProductCodeMask) | ((s.smpteDate & 0x03) << 3) |
                        (s.kr1Hour24 ? 0x20 : 0));
    p[2] = std::uint8_t((s.smpteMode & 0x07) | (s.resyncEnabled ? 0x08 : 0) |
                        ((s.smpteWindow & 0x07) << 4));
    p[3] = std::uint8_t(s.resyncSeconds & 0x3F);
    p[4] = std::uint8_t(s.resyncMinutes & 0x3F);
    p[5] = std::uint8_t(s.resyncHours & 0x1F);
    p[6] = std::uint8_t(s.milliCode & 0x7F);
    for (int i = 0; i < 4; ++i) {
        p[std::size_t(7 + 2 * i)] = std::uint8_t(s.relaySecond[std::size_t(i)] & 0x3F);
        p[std::size_t(8 + 2 * i)] = std::uint8_t(s.relayMinute[std::size_t(i)] & 0x3F);
    }
    // Bit 2 up is the sync polarity on a model that has one, and the second offset code elsewhere.
    const int shared =
        modelTraits(m_model).syncPolarity ? (s.syncPolarity & 0x01) : (s.secondCode & 0x1F);
    p[15] = std::uint8_t((s.timeCode & 0x01) | (s.display24 ? 0x02 : 0) | (shared << 2));
    p[16] = 0;
    return p;
}

ClockCore::Outcome ClockCore::applyFlag(bool *target, std::uint8_t arg, const QString &what,
                                        const QString &off, const QString &on)
{
    if (arg > 1)
        return ignored(QStringLiteral("%1 %2 out of range").arg(what).arg(arg));
    *target = arg == 1;
    return accepted(QStringLiteral("%1 %2").arg(what, arg ? on : off));
}

ClockCore::Outcome ClockCore::applyChoice(std::uint8_t *target, std::uint8_t arg,
                                          const QString &what, const QStringList &names)
{
    if (arg >= names.size())
        return ignored(QStringLiteral("%1 %2 out of range").arg(what).arg(arg));
    *target = arg;
    return accepted(QStringLiteral("%1 %2 (%3)").arg(what).arg(arg).arg(names[arg]));
}

ClockCore::Outcome ClockCore::applyStep(std::uint8_t code, std::uint8_t arg)
{
    const bool fine = code == SecondOffsetOrStep5ms;
    const QString size = fine ? QStringLiteral("5 ms") : QStringLiteral("1 hour");
    const qint64 step = fine ? 5 : 3600 * 1000;
    if (arg == 1) {
        m_offsetMs -= step;
        return accepted(QStringLiteral("step retard %1").arg(size));
    }
    if (arg == 2) {
        m_offsetMs += step;
        return accepted(QStringLiteral("step advance %1").arg(size));
    }
    return ignored(
        QStringLiteral("step %1 with argument %2 (1 retard, 2 advance)").arg(size).arg(arg));
}

ClockCore::Outcome ClockCore::applyOffset(std::uint8_t code, std::uint8_t arg)
{
    if (code == SecondOffsetOrStep5ms) {
        if (arg > 20)
            return ignored(QStringLiteral("second offset code %1 out of range").arg(arg));
        m_settings.secondCode = arg;
        return accepted(
            QStringLiteral("second offset code %1 (%2 s)").arg(arg).arg(signedNumber(arg - 10)));
    }
    if (arg < 1 || arg > 99)
        return ignored(QStringLiteral("millisecond offset code %1 out of range").arg(arg));
    m_settings.milliCode = arg;
    return accepted(QStringLiteral("millisecond offset code %1 (%2 ms)")
                        .arg(arg)
                        .arg(signedNumber((50 - arg) * 10)));
}

ClockCore::Outcome ClockCore::applyGnss(const QByteArray &message)
{
    // "@@", two letters, payload, checksum, CR LF.
    const int n = int(message.size());
    const QByteArray letters = message.mid(2, 2);
    const QByteArray payload = message.mid(4, n - kGnssMessageOverhead);
    const auto sent = std::uint8_t(message[n - 3]);
    const std::uint8_t expected = gnssChecksum(letters + payload);
    const QString name = QStringLiteral("GNSS @@") + QString::fromLatin1(letters);
    if (sent != expected) {
        ++m_receiver.rejected;
        return ignored(QStringLiteral("%1 checksum bad (%2, expected %3)")
                           .arg(name, hex2(sent), hex2(expected)));
    }
    if (!modelTraits(m_model).gnssReceiver) {
        return ignored(QStringLiteral("%1 checksum ok, but product %2 has no GNSS receiver")
                           .arg(name)
                           .arg(m_model));
    }
    const auto byte = [&](int i) { return std::uint8_t(payload[i]); };
    QString what;
    bool ok = false;
    if (letters == "Sc" && payload.size() == kGnssSettingPayload) {
        m_receiver.mask = byte(0);
        m_receiver.savedToFlash = false;
        what = QStringLiteral("mask %1").arg(hex2(byte(0)));
        ok = true;
    } else if (letters == "St" && payload.size() == kGnssSettingPayload && byte(0) <= 5) {
        m_receiver.timeMode = byte(0);
        m_receiver.savedToFlash = false;
        what = QStringLiteral("time mode %1").arg(byte(0));
        ok = true;
    } else if (letters == "Sm" && payload.size() == kGnssSettingPayload && byte(0) == 1) {
        m_receiver.savedToFlash = true;
        what = QStringLiteral("save to flash");
        ok = true;
    } else if (letters == "Gb" && payload.size() == kGnssDatePayload) {
        const QDate date(byte(2) * 256 + byte(3), byte(0), byte(1));
        what = QStringLiteral("date %1").arg(date.isValid() ? date.toString(Qt::ISODate)
                                                            : QStringLiteral("invalid"));
        if (date.isValid()) {
            m_receiver.date = date;
            ok = true;
        }
    } else {
        what = QStringLiteral("payload %1 not understood").arg(hexBytes(payload));
    }
    const QString words = QStringLiteral("%1 %2 checksum ok").arg(name, what);
    if (!ok) {
        ++m_receiver.rejected;
        return ignored(words);
    }
    ++m_receiver.accepted;
    return accepted(words);
}

ClockCore::Outcome ClockCore::apply(const Command &command, qint64 hostUtcMs)
{
    Outcome outcome = applyCommand(command, hostUtcMs);
    if (restoreStuck()) {
        outcome.words += QStringLiteral(" (but the clock keeps %1 at %2)")
                             .arg(QLatin1String(settingFields()[std::size_t(m_stuckField)].name))
                             .arg(m_stuckValue);
    }
    return outcome;
}

ClockCore::Outcome ClockCore::applyCommand(const Command &command, qint64 hostUtcMs)
{
    const std::uint8_t code = command.code;
    if (command.gnss) {
        if (code != PolarityOrGnss || command.args.size() < kGnssShortestMessage)
            return ignored(QStringLiteral("GNSS message on code %1").arg(code));
        return applyGnss(command.args);
    }
    if (argumentCount(code) != command.args.size())
        return ignored(
            QStringLiteral("code %1 with %2 argument bytes").arg(code).arg(command.args.size()));
    const auto arg = [&](int i) { return std::uint8_t(command.args[i]); };
    ClockSettings &s = m_settings;

    switch (code) {
    case ReadDevice:
        return accepted(QStringLiteral("read device"), true);
    case ResyncNow:
        return accepted(QStringLiteral("resync SMPTE frames now"));
    case SetTime: {
        const QString text =
            QStringLiteral("set time %1:%2:%3 UTC").arg(two(arg(0)), two(arg(1)), two(arg(2)));
        if (arg(0) > 23 || arg(1) > 59 || arg(2) > 59)
            return ignored(text + QStringLiteral(" out of range"));
        const QDateTime target(clockUtc(hostUtcMs).date(), QTime(arg(0), arg(1), arg(2)), Qt::UTC);
        m_offsetMs = target.toMSecsSinceEpoch() - hostUtcMs;
        return accepted(text);
    }
    case SetDate: {
        const QDate date(2000 + arg(2), arg(1), arg(0));
        const QString text = QStringLiteral("set date %1-%2-20%3 (day-month-year) UTC")
                                 .arg(two(arg(0)), two(arg(1)), two(arg(2)));
        if (arg(2) > 99 || !date.isValid())
            return ignored(text + QStringLiteral(" is no date"));
        const QDateTime target(date, clockUtc(hostUtcMs).time(), Qt::UTC);
        m_offsetMs = target.toMSecsSinceEpoch() - hostUtcMs;
        return accepted(text);
    }
    case TimeZoneCode: {
        int minutes = 0;
        if (!zoneOffsetMinutes(arg(0), &minutes))
            return ignored(QStringLiteral("time zone code %1 names no zone").arg(hex2(arg(0))));
        s.zoneCode = arg(0);
        return accepted(QStringLiteral("time zone %1 (%2)").arg(zoneText(arg(0)), hex2(arg(0))));
    }
    case AutoDst:
        return applyFlag(&s.autoDst, arg(0), QStringLiteral("automatic DST"), QStringLiteral("off"),
                         QStringLiteral("on"));
    case SmpteModeCode:
        return applyChoice(&s.smpteMode, arg(0), QStringLiteral("SMPTE mode"),
                           {QStringLiteral("SMPTE DF"), QStringLiteral("SMPTE NDF"),
                            QStringLiteral("EBU"), QStringLiteral("RT 30 FPS"),
                            QStringLiteral("RT 25 FPS")});
    case SmpteWindowCode:
        return applyChoice(&s.smpteWindow, arg(0), QStringLiteral("SMPTE window"),
                           {QStringLiteral("3 frames"), QStringLiteral("4 frames"),
                            QStringLiteral("5 frames"), QStringLiteral("6 frames"),
                            QStringLiteral("7 frames"), QStringLiteral("8 frames"),
                            QStringLiteral("10 frames"), QStringLiteral("12 frames")});
    case SmpteDateCode:
        return applyChoice(&s.smpteDate, arg(0), QStringLiteral("SMPTE date"),
                           {QStringLiteral("FORMAT L"), QStringLiteral("FORMAT E"),
                            QStringLiteral("309M"), QStringLiteral("DOY")});
    case SecondOffsetOrStep5ms:
    case MilliOffsetOrStepHour:
        switch (modelTraits(m_model).offsetCodes) {
        case OffsetCodes::Steps:
            return applyStep(code, arg(0));
        case OffsetCodes::Offsets:
            return applyOffset(code, arg(0));
        case OffsetCodes::None:
            break;
        }
        return ignored(
            QStringLiteral("code %1 means nothing to product %2").arg(code).arg(m_model));
    case Kr1Format:
        return applyFlag(&s.kr1Hour24, arg(0), QStringLiteral("KR1 hour format"),
                         QStringLiteral("12 hour"), QStringLiteral("24 hour"));
    case ResyncTime: {
        const QString text =
            QStringLiteral("SMPTE resync time %1:%2:%3").arg(two(arg(0)), two(arg(1)), two(arg(2)));
        if (arg(0) > 23 || arg(1) > 59 || arg(2) > 59)
            return ignored(text + QStringLiteral(" out of range"));
        s.resyncHours = arg(0);
        s.resyncMinutes = arg(1);
        s.resyncSeconds = arg(2);
        return accepted(text);
    }
    case ResyncEnable:
        return applyFlag(&s.resyncEnabled, arg(0), QStringLiteral("SMPTE resync at that time"),
                         QStringLiteral("off"), QStringLiteral("on"));
    case FactoryDefaults:
        restoreFactorySettings();
        return accepted(QStringLiteral("restore factory defaults"));
    case TimeCodeKind:
        return applyChoice(&s.timeCode, arg(0), QStringLiteral("time code"),
                           {QStringLiteral("KR2"), QStringLiteral("KR1")});
    case DstHeader:
        for (int i = 0; i < kDstHeaderBytes; ++i)
            m_dst.header[std::size_t(i)] = arg(i);
        m_dst.received[0] = true;
        return accepted(QStringLiteral("DST table header %1").arg(hexBytes(command.args)));
    case DisplayFormat:
        return applyFlag(&s.display24, arg(0), QStringLiteral("display format"),
                         QStringLiteral("12 hour"), QStringLiteral("24 hour"));
    case PolarityOrGnss:
        if (!modelTraits(m_model).syncPolarity)
            return ignored(
                QStringLiteral("sync polarity %1: product %2 has none").arg(arg(0)).arg(m_model));
        return applyChoice(&s.syncPolarity, arg(0), QStringLiteral("sync polarity"),
                           {QStringLiteral("HIGH"), QStringLiteral("LOW")});
    default:
        break;
    }
    if (code >= Relay1 && code <= Relay4) {
        const int relay = code - Relay1;
        const QString text =
            QStringLiteral("relay %1 = %2:%3").arg(relay + 1).arg(two(arg(0)), two(arg(1)));
        if (arg(0) > 63 || arg(1) > 63)
            return ignored(text + QStringLiteral(" out of range"));
        s.relayMinute[std::size_t(relay)] = arg(0);
        s.relaySecond[std::size_t(relay)] = arg(1);
        return accepted(text);
    }
    if (code >= DstPart1 && code <= DstPart3) {
        const int part = code - DstPart1;
        for (int i = 0; i < kDstPartBytes; ++i)
            m_dst.table[std::size_t(part * kDstPartBytes + i)] = arg(i);
        m_dst.received[std::size_t(part + 1)] = true;
        return accepted(
            QStringLiteral("DST table part %1 (%2 bytes)").arg(part + 1).arg(kDstPartBytes));
    }
    return ignored(QStringLiteral("code %1 is not a command").arg(code));
}

} // namespace hv::clocksim
