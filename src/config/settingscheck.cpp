// SPDX-License-Identifier: MIT
#include "settingscheck.h"

#include "config/timeentry.h"
#include "config/valuetables.h"
#include "models/clockmodels.h"
#include "reports/timereport.h"

#include <array>
#include <cstddef>
#include <utility>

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
    // The settings named in `skipped` are neither compared nor counted.
    explicit Comparison(QStringList skipped = QStringList())
        : m_skipped(std::move(skipped))
    {}

    // A setting whose value is a number on the wire, shown by the texts given.
    void compare(const QString &caption, int first, int second, const QString &firstText,
                 const QString &secondText)
    {
        if (m_skipped.contains(caption))
            return;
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
        if (m_skipped.contains(caption))
            return;
        ++m_compared;
        if (first != second)
            m_differences.append({caption, first, second});
    }

    int compared() const { return m_compared; }
    QList<ReadDifference> differences() && { return std::move(m_differences); }

private:
    QStringList m_skipped;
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

// A setting held in a list's row.
ReportSetting listSetting(const QString &caption, int reports::DumpFields::*field,
                          const QStringList &rows)
{
    return {caption, [field](const reports::DumpFields &f) { return f.*field; },
            [rows](int row) { return entryText(rows, row); },
            [field](reports::DumpFields &f, int row) { f.*field = row; }};
}

ReportSetting checkSetting(const QString &caption, bool reports::DumpFields::*field)
{
    return {caption, [field](const reports::DumpFields &f) { return f.*field ? 1 : 0; },
            [](int on) { return onOff(on != 0); },
            [field](reports::DumpFields &f, int on) { f.*field = on != 0; }};
}

ReportSetting relaySetting(const QString &caption, std::array<int, 4> reports::DumpFields::*field,
                           std::size_t i)
{
    return {caption, [field, i](const reports::DumpFields &f) { return (f.*field)[i]; },
            [](int row) { return entryText(relayRows(), row); },
            [field, i](reports::DumpFields &f, int row) { (f.*field)[i] = row; }};
}

// The resync time's text "HHMMSS" as one number, and back.
int resyncNumber(const QString &text)
{
    return text.toInt();
}

QString resyncText(int number)
{
    return reports::twoDigit(number / 10000) + reports::twoDigit(number / 100 % 100) +
           reports::twoDigit(number % 100);
}

} // namespace

std::vector<ReportSetting> reportSettings(int prodId)
{
    using F = reports::DumpFields;
    std::vector<ReportSetting> settings{
        {QStringLiteral("Model"), [](const F &f) { return f.prodId; }, modelText,
         [](F &f, int code) { f.prodId = code; }},
        {QStringLiteral("Time Zone"), [](const F &f) { return f.zoneCode; }, zoneNumber,
         [](F &f, int code) { f.zoneCode = code; }},
        checkSetting(QStringLiteral("Auto DST"), &F::autoDst),
        listSetting(QStringLiteral("Orlix Time Code"), &F::timeCode, timeCodeRows()),
        listSetting(QStringLiteral("KR1 Hour Format"), &F::kr1Mode, hourFormatRows()),
        listSetting(QStringLiteral("Display Format"), &F::displayFormat, hourFormatRows()),
        listSetting(QStringLiteral("SMPTE Mode"), &F::smpteMode, smpteModeRows()),
        listSetting(QStringLiteral("SMPTE Date"), &F::smpteDate, smpteDateRows()),
        listSetting(QStringLiteral("SMPTE Window"), &F::smpteWindow, smpteWindowRows()),
        checkSetting(QStringLiteral("Resync SMPTE"), &F::resyncEnable),
        {QStringLiteral("Resync SMPTE At"), [](const F &f) { return resyncNumber(f.resyncTime); },
         resyncText, [](F &f, int number) { f.resyncTime = resyncText(number); }},
    };
    // The bits of the model settings mean what the model makes of them.
    switch (models::clockModel(prodId).extras) {
    case models::Extras::Offsets:
        settings.push_back(
            listSetting(QStringLiteral("Second Offset"), &F::secondCode, secondOffsetRows()));
        settings.push_back({QStringLiteral("Millisecond Offset"),
                            [](const F &f) { return f.milliCode; }, milliText,
                            [](F &f, int code) { f.milliCode = code; }});
        break;
    case models::Extras::StepsAndPolarity:
        settings.push_back(
            listSetting(QStringLiteral("Sync Polarity"), &F::syncPolarity, syncPolarityRows()));
        break;
    case models::Extras::None:
        break;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        settings.push_back(
            relaySetting(QStringLiteral("Relay %1 minute").arg(number), &F::relayMin, i));
        settings.push_back(
            relaySetting(QStringLiteral("Relay %1 second").arg(number), &F::relaySec, i));
    }
    return settings;
}

QList<ReadDifference> reportDifferences(const reports::DumpFields &first,
                                        const reports::DumpFields &second)
{
    Comparison c;
    // Another model reads the model settings' bits otherwise: then only the model is named
    // for them, and the settings every model has.
    const bool sameModel = first.prodId == second.prodId;
    const int settingsOf = sameModel ? first.prodId : -1;
    for (const ReportSetting &s : reportSettings(settingsOf)) {
        const int a = s.value(first);
        const int b = s.value(second);
        c.compare(s.caption, a, b, s.words(a), s.words(b));
    }
    return std::move(c).differences();
}

SettingsCheck checkSettings(const PanelSettings &sent, int prodId,
                            const reports::DumpFields &report, const QStringList &unchecked)
{
    Comparison c(unchecked);
    SettingsCheck check;

    // The model settings go out by the model the panel knew; another model's report carries
    // other settings in the same bits.
    const models::Extras extras = models::clockModel(prodId).extras;
    const bool sameExtras = models::clockModel(report.prodId).extras == extras;
    if (!sameExtras && !unchecked.contains(QStringLiteral("Model")))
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
