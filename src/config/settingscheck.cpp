// SPDX-License-Identifier: MIT
#include "settingscheck.h"

#include "config/timeentry.h"
#include "config/valuetables.h"
#include "models/clockmodels.h"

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

// Gathers the comparisons of one report, in the order the settings were sent.
class Comparison
{
public:
    // A setting whose value is a number on the wire, shown by the texts given.
    void compare(const QString &caption, int sent, int held, const QString &sentText,
                 const QString &heldText)
    {
        ++m_check.compared;
        if (sent == held)
            return;
        // Two entries can read alike (the relay lists' four "-"): then the numbers tell them apart.
        const bool alike = sentText == heldText;
        m_check.differences << QStringLiteral("%1: sent %2, the clock holds %3")
                                   .arg(caption,
                                        alike ? QStringLiteral("%1 (%2)").arg(sentText).arg(sent)
                                              : sentText,
                                        alike ? QStringLiteral("%1 (%2)").arg(heldText).arg(held)
                                              : heldText);
    }

    // A list sent by its row; a list with no selection sent nothing and is left out.
    void list(const QString &caption, int sentRow, int heldRow, const QStringList &rows)
    {
        if (sentRow < 0)
            return;
        compare(caption, sentRow, heldRow, entryText(rows, sentRow), entryText(rows, heldRow));
    }

    void checkBox(const QString &caption, bool sent, bool held)
    {
        compare(caption, sent, held, onOff(sent), onOff(held));
    }

    void text(const QString &caption, const QString &sent, const QString &held)
    {
        ++m_check.compared;
        if (sent != held)
            m_check.differences
                << QStringLiteral("%1: sent %2, the clock holds %3").arg(caption, sent, held);
    }

    void note(const QString &difference) { m_check.differences << difference; }

    SettingsCheck result() && { return std::move(m_check); }

private:
    SettingsCheck m_check;
};

} // namespace

SettingsCheck checkSettings(const PanelSettings &sent, int prodId,
                            const reports::DumpFields &report)
{
    Comparison c;

    // The model settings go out by the model the panel knew; another model's report carries
    // other settings in the same bits.
    const models::Extras extras = models::clockModel(prodId).extras;
    const bool sameExtras = models::clockModel(report.prodId).extras == extras;
    if (!sameExtras)
        c.note(QStringLiteral("Model: the settings were sent for %1, the clock reports %2")
                   .arg(modelText(prodId), modelText(report.prodId)));

    if (sent.timeZoneCode >= 0)
        c.compare(QStringLiteral("Time Zone"), sent.timeZoneCode, report.zoneCode,
                  zoneText(sent.timeZoneCode), zoneText(report.zoneCode));
    c.checkBox(QStringLiteral("Auto DST"), sent.autoDst, report.autoDst);
    c.list(QStringLiteral("Orlix Time Code"), sent.orlixMode, report.timeCode, timeCodeRows());
    c.list(QStringLiteral("KR1 Hour Format"), sent.kr1Mode, report.kr1Mode, hourFormatRows());
    c.list(QStringLiteral("Display Format"), sent.displayMode, report.displayFormat,
           hourFormatRows());
    c.list(QStringLiteral("SMPTE Mode"), sent.smpteMode, report.smpteMode, smpteModeRows());
    c.list(QStringLiteral("SMPTE Date"), sent.smpteDate, report.smpteDate, smpteDateRows());
    c.list(QStringLiteral("SMPTE Window"), sent.smpteWindow, report.smpteWindow, smpteWindowRows());
    c.checkBox(QStringLiteral("Resync SMPTE"), sent.resyncEnable, report.resyncEnable);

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

    const QStringList relay = relayRows();
    for (std::size_t i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        c.list(QStringLiteral("Relay %1 minute").arg(number), sent.relayMin[i], report.relayMin[i],
               relay);
        c.list(QStringLiteral("Relay %1 second").arg(number), sent.relaySec[i], report.relaySec[i],
               relay);
    }
    return std::move(c).result();
}

} // namespace hv::config
