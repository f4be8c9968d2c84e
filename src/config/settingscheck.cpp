// SPDX-License-Identifier: MIT
#include "settingscheck.h"

#include "config/timeentry.h"
#include "config/valuetables.h"
#include "models/clockmodels.h"

#include <array>
#include <cstddef>

namespace hv::config {

namespace {

QString notInList(int value)
{
    return QStringLiteral("code %1 (not in the list)").arg(value);
}

// A list's entry as the list shows it, blanks collapsed ("-5 (Eastern)").
QString entryText(const QStringList &rows, int row)
{
    if (row < 0 || row >= rows.size())
        return notInList(row);
    return rows[row].simplified();
}

QString zoneText(int code)
{
    for (const ZoneRow &z : zoneRows())
        if (z.code == code)
            return z.text.simplified();
    return notInList(code);
}

// The millisecond list's row r goes out as code r + 1.
QString milliText(int code)
{
    const QStringList rows = milliOffsetRows();
    return code >= 1 && code <= rows.size() ? rows[code - 1] : notInList(code);
}

// A zone's offset alone, as a report's difference names it: "-6", "+5.5".
QString zoneNumber(int code)
{
    for (const ZoneRow &z : zoneRows())
        if (z.code == code)
            return z.text.section(QLatin1Char(' '), 0, 0);
    return notInList(code);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString modelText(int productCode)
{
    const models::ClockModel &model = models::clockModel(productCode);
    if (*model.name)
        return QLatin1String(model.name);
    return QStringLiteral("product code %1").arg(productCode);
}

// Compares two pictures of the clock's settings setting by setting, in the order they are sent:
// what was sent with what the clock reports, or one report with the next.
class Comparison
{
public:
    // A setting whose value is a number on the wire, shown by the texts given.
    void compare(const QString &caption, int first, int second, const QString &firstText,
                 const QString &secondText)
    {
        ++m_compared;
        if (first == second)
            return;
        // Two entries can read alike (the relay lists' four "-"): then the numbers tell them apart.
        const bool alike = firstText == secondText;
        m_differences.append(
            {caption, alike ? QStringLiteral("%1 (%2)").arg(firstText).arg(first) : firstText,
             alike ? QStringLiteral("%1 (%2)").arg(secondText).arg(second) : secondText});
    }

    // A list by its row; a list with no selection sent nothing and is left out.
    void list(const QString &caption, int firstRow, int secondRow, const QStringList &rows)
    {
        if (firstRow < 0)
            return;
        compare(caption, firstRow, secondRow, entryText(rows, firstRow),
                entryText(rows, secondRow));
    }

    void checkBox(const QString &caption, bool first, bool second)
    {
        compare(caption, first, second, onOff(first), onOff(second));
    }

    void text(const QString &caption, const QString &first, const QString &second)
    {
        ++m_compared;
        if (first != second)
            m_differences.append({caption, first, second});
    }

    int compared() const { return m_compared; }
    QList<ReadDifference> differences() && { return std::move(m_differences); }

private:
    int m_compared = 0;
    QList<ReadDifference> m_differences;
};

// The settings every model has, as list rows and check boxes, whichever side they come from.
struct CommonSettings
{
    bool autoDst;
    int timeCode, kr1Mode, displayFormat, smpteMode, smpteDate, smpteWindow;
    bool resyncEnable;
    std::array<int, 4> relayMin, relaySec;
};

CommonSettings commonSettings(const PanelSettings &s)
{
    return {s.autoDst,   s.orlixMode,   s.kr1Mode,      s.displayMode, s.smpteMode,
            s.smpteDate, s.smpteWindow, s.resyncEnable, s.relayMin,    s.relaySec};
}

CommonSettings commonSettings(const reports::DumpFields &f)
{
    return {f.autoDst,   f.timeCode,    f.kr1Mode,      f.displayFormat, f.smpteMode,
            f.smpteDate, f.smpteWindow, f.resyncEnable, f.relayMin,      f.relaySec};
}

// From "Auto DST" to "Resync SMPTE", in the order they are sent.
void compareModes(Comparison &c, const CommonSettings &a, const CommonSettings &b)
{
    c.checkBox(QStringLiteral("Auto DST"), a.autoDst, b.autoDst);
    c.list(QStringLiteral("Orlix Time Code"), a.timeCode, b.timeCode, timeCodeRows());
    c.list(QStringLiteral("KR1 Hour Format"), a.kr1Mode, b.kr1Mode, hourFormatRows());
    c.list(QStringLiteral("Display Format"), a.displayFormat, b.displayFormat, hourFormatRows());
    c.list(QStringLiteral("SMPTE Mode"), a.smpteMode, b.smpteMode, smpteModeRows());
    c.list(QStringLiteral("SMPTE Date"), a.smpteDate, b.smpteDate, smpteDateRows());
    c.list(QStringLiteral("SMPTE Window"), a.smpteWindow, b.smpteWindow, smpteWindowRows());
    c.checkBox(QStringLiteral("Resync SMPTE"), a.resyncEnable, b.resyncEnable);
}

void compareRelays(Comparison &c, const CommonSettings &a, const CommonSettings &b)
{
    const QStringList relay = relayRows();
    for (std::size_t i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        c.list(QStringLiteral("Relay %1 minute").arg(number), a.relayMin[i], b.relayMin[i], relay);
        c.list(QStringLiteral("Relay %1 second").arg(number), a.relaySec[i], b.relaySec[i], relay);
    }
}

} // namespace

QList<ReadDifference> reportDifferences(const reports::DumpFields &first,
                                        const reports::DumpFields &second)
{
    Comparison c;
    c.compare(QStringLiteral("Model"), first.prodId, second.prodId, modelText(first.prodId),
              modelText(second.prodId));
    c.compare(QStringLiteral("Time Zone"), first.zoneCode, second.zoneCode,
              zoneNumber(first.zoneCode), zoneNumber(second.zoneCode));
    compareModes(c, commonSettings(first), commonSettings(second));
    c.text(QStringLiteral("Resync SMPTE At"), first.resyncTime, second.resyncTime);

    // The bits of the model settings mean what the model makes of them.
    const models::Extras extras = models::clockModel(first.prodId).extras;
    if (first.prodId == second.prodId && extras == models::Extras::Offsets) {
        c.list(QStringLiteral("Second Offset"), first.secondCode, second.secondCode,
               secondOffsetRows());
        c.compare(QStringLiteral("Millisecond Offset"), first.milliCode, second.milliCode,
                  milliText(first.milliCode), milliText(second.milliCode));
    } else if (first.prodId == second.prodId && extras == models::Extras::StepsAndPolarity) {
        c.list(QStringLiteral("Sync Polarity"), first.syncPolarity, second.syncPolarity,
               syncPolarityRows());
    }

    compareRelays(c, commonSettings(first), commonSettings(second));
    return std::move(c).differences();
}

SettingsCheck checkSettings(const PanelSettings &sent, int prodId,
                            const reports::DumpFields &report)
{
    Comparison c;
    SettingsCheck check;

    // The model settings go out by the model the panel knew; another model's report carries
    // other settings in the same bits.
    const models::Extras extras = models::clockModel(prodId).extras;
    const bool sameExtras = models::clockModel(report.prodId).extras == extras;
    if (!sameExtras)
        check.differences << QStringLiteral(
                                 "Model: the settings were sent for %1, the clock reports %2")
                                 .arg(modelText(prodId), modelText(report.prodId));

    if (sent.timeZoneCode >= 0)
        c.compare(QStringLiteral("Time Zone"), sent.timeZoneCode, report.zoneCode,
                  zoneText(sent.timeZoneCode), zoneText(report.zoneCode));
    compareModes(c, commonSettings(sent), commonSettings(report));

    // Compared as the clock stores the capped fields, in the box's own HHMMSS form.
    const TypedEntry resync = typedTime(sent.resyncTime);
    if (!resync.frame.isEmpty()) {
        QString stored;
        for (const int v : resync.values)
            stored += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
        c.text(QStringLiteral("Resync SMPTE At"), stored, report.resyncTime);
    }

    if (sameExtras && extras == models::Extras::Offsets) {
        const QStringList seconds = secondOffsetRows();
        if (sent.secOffset >= 0)
            c.compare(QStringLiteral("Second Offset"), sent.secOffset, report.secondCode,
                      entryText(seconds, sent.secOffset), entryText(seconds, report.secondCode));
        if (sent.milliOffset >= 0)
            c.compare(QStringLiteral("Millisecond Offset"), sent.milliOffset + 1, report.milliCode,
                      milliText(sent.milliOffset + 1), milliText(report.milliCode));
    } else if (sameExtras && extras == models::Extras::StepsAndPolarity) {
        c.list(QStringLiteral("Sync Polarity"), sent.syncPol, report.syncPolarity,
               syncPolarityRows());
    }

    compareRelays(c, commonSettings(sent), commonSettings(report));
    check.compared = c.compared();
    for (const ReadDifference &d : std::move(c).differences())
        check.differences
            << QStringLiteral("%1: sent %2, the clock holds %3").arg(d.caption, d.first, d.second);
    return check;
}

} // namespace hv::config
