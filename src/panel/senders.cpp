// SPDX-License-Identifier: MIT
// The buttons that write command frames (one-touch, time and date, DST file, GNSS receiver),
// each connected next to what it sends, and the DST file pickers.
#include "panel/hv7panel.h"

#include "config/dstfile.h"
#include "config/timeentry.h"
#include "gnss/messages.h"
#include "link/commandcodes.h"
#include "link/commandframe.h"
#include "link/seriallink.h"
#include "panel/entryhints.h"
#include "panel/filepickers.h"
#include "panel/warnings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace hv::panel {

namespace code = link::code;

namespace {

// What was sent and what was changed on the way, for the status line:
// "Time 23:59:59 sent (hours 25 read as 23)".
QString sentText(const QString &what, const config::TypedEntry &entry)
{
    QString text = QObject::tr("%1 %2 sent").arg(what, entry.sent);
    if (entry.changes.isEmpty())
        return text;
    // The hint speaks of what SEND will do; the line of what it did.
    QStringList done = entry.changes;
    done.replaceInStrings(QStringLiteral("SEND will send"), QStringLiteral("sent as"));
    return text + QStringLiteral(" (") + done.join(QStringLiteral("; ")) + QLatin1Char(')');
}

// The systems ticked, by their boxes' captions.
QString constellations(std::initializer_list<const QCheckBox *> boxes)
{
    QStringList on;
    for (const QCheckBox *box : boxes) {
        if (box->isChecked())
            on << box->text();
    }
    return on.isEmpty() ? QObject::tr("none") : on.join(QStringLiteral(", "));
}

} // namespace

void Hv7Panel::connectSenders()
{
    const auto oneTouch = [this](QPushButton *b, QByteArray bytes, QString done) {
        connect(b, &QPushButton::clicked, this, [this, bytes, done] {
            if (writeFrames({bytes}))
                say(done);
        });
    };
    oneTouch(Adv5, link::commandFrame(code::Step5ms, {code::StepAdvance}),
             tr("Advance by 5 ms sent"));
    oneTouch(Ret5, link::commandFrame(code::Step5ms, {code::StepRetard}),
             tr("Retard by 5 ms sent"));
    oneTouch(AdvHour, link::commandFrame(code::StepHour, {code::StepAdvance}),
             tr("Advance by one hour sent"));
    oneTouch(RetHour, link::commandFrame(code::StepHour, {code::StepRetard}),
             tr("Retard by one hour sent"));
    oneTouch(ResyncNow, link::commandFrame(code::ResyncNow), tr("SMPTE resync sent"));
    connect(ReRead, &QPushButton::clicked, this, [this] {
        if (writeFrames({link::readDeviceFrame()}))
            awaitReport(
                tr("Settings requested from Com%1; waiting for the clock's report").arg(CommNum));
    });
    connect(DefaultSet, &QPushButton::clicked, this, &Hv7Panel::setDefaults);

    connect(SendTime, &QPushButton::clicked, this, &Hv7Panel::sendTime);
    connect(SendDate, &QPushButton::clicked, this, &Hv7Panel::sendDate);
    // A typed value that SEND will change, or a length that makes it send nothing, shows as it is
    // typed; Enter in a box presses its SEND.
    new EntryHint(Settime, [](const QString &text) { return config::typedTime(text).note; });
    new EntryHint(Setdate, [](const QString &text) { return config::typedDate(text).note; });
    connect(Settime, &QLineEdit::returnPressed, SendTime, &QPushButton::click);
    connect(Setdate, &QLineEdit::returnPressed, SendDate, &QPushButton::click);

    connect(Drive1, &DriveList::changed, this, &Hv7Panel::driveChanged);
    connect(Dir1, &FolderList::changed, this, &Hv7Panel::folderChanged);
    connect(SendDST, &QPushButton::clicked, this, &Hv7Panel::sendDst);

    connect(GnssSatSend, &QPushButton::clicked, this, [this] {
        if (writeFrames({gnss::constellationCommand(gnss::constellationMask(
                GPSCheck->isChecked(), GLOCheck->isChecked(), GALCheck->isChecked(),
                BEICheck->isChecked(), QZSCheck->isChecked(), SBASCheck->isChecked()))}))
            say(tr("GNSS systems sent to the receiver: %1")
                    .arg(constellations(
                        {GPSCheck, GLOCheck, GALCheck, BEICheck, QZSCheck, SBASCheck})));
    });
    connect(GnssModeSend, &QPushButton::clicked, this, [this] {
        const int mode = GnssTimeMode->currentIndex();
        if (!writeFrames({gnss::timeModeCommand(mode)}))
            return;
        // The heading row goes out as mode 0.
        say(mode > 0 ? tr("GNSS time mode sent to the receiver: %1 (mode %2)")
                           .arg(GnssTimeMode->currentText())
                           .arg(mode)
                     : tr("GNSS time mode 0 sent to the receiver (the list shows its heading)"));
    });
    connect(GnssFlashSend, &QPushButton::clicked, this, [this] {
        if (writeFrames({gnss::saveToFlashCommand()}))
            say(tr("Save to flash sent to the GNSS receiver"));
    });
    connect(IniGPS, &QPushButton::clicked, this, [this] {
        const QDate today = m_today();
        if (writeFrames({gnss::receiverDateCommand(today)}))
            say(tr("GNSS receiver date sent: %1")
                    .arg(today.toString(QStringLiteral("d MMMM yyyy"))));
    });
}

void Hv7Panel::setDefaults()
{
    // Every setting of the house clock goes back to the factory's at once: asked first, with
    // "Cancel" the default answer.
    if (!m_warnings.ask(tr("Restore the clock's factory settings? Every setting of the clock is "
                           "lost."),
                        tr("Restore"), tr("Cancel"))) {
        say(tr("Factory settings not restored; nothing was sent"));
        return;
    }
    // The read-device request after the defaults brings the panel up to date with them.
    if (writeFrames({link::commandFrame(code::FactoryDefaults), link::readDeviceFrame()}))
        awaitReport(
            tr("Factory settings sent to Com%1; waiting for the clock's report").arg(CommNum));
}

void Hv7Panel::sendTime()
{
    // A typed text of the wrong length sends nothing; the status line says why.
    const config::TypedEntry entry = config::typedTime(Settime->text());
    if (entry.frame.isEmpty()) {
        say(tr("Time not sent: %1").arg(entry.note));
        return;
    }
    if (writeFrames({entry.frame}))
        say(sentText(tr("Time"), entry));
}

void Hv7Panel::sendDate()
{
    const config::TypedEntry entry = config::typedDate(Setdate->text());
    if (entry.frame.isEmpty()) {
        say(tr("Date not sent: %1").arg(entry.note));
        return;
    }
    // A date set answers a warning about the clock's date.
    if (writeFrames({entry.frame}))
        say(sentText(tr("Date"), entry), eventlog::Subject::ClockDate);
}

void Hv7Panel::driveChanged()
{
    Dir1->setPath(Drive1->drive()); // a drive that cannot be read leaves the folder as it was
}

void Hv7Panel::folderChanged()
{
    File1->setPath(Dir1->path());
    File1->selectRow(0); // an empty folder leaves nothing selected
}

void Hv7Panel::sendDst()
{
    const QString name = File1->selectedName();
    const QString path = name.isEmpty() ? QString() : QDir(File1->path()).filePath(name);
    const config::DstUpload upload = config::readDstFile(path);
    if (!upload.ok()) {
        // "Invalid File", and below it the line and the fix.
        warnAbout(eventlog::Subject::DstFile, upload.message());
        return;
    }
    if (!writeFrames({upload.bytes}))
        return;
    // The header as the user wrote it, and a word on why the wire shows it the other way round.
    QStringList header;
    for (const char b : upload.headerAsInFile)
        header << QString::number(static_cast<std::uint8_t>(b));
    say(tr("DST table sent (%1 bytes, header %2 as in the file, sent reversed)")
            .arg(upload.bytes.size())
            .arg(header.join(QLatin1Char(' '))),
        eventlog::Subject::DstFile);
}

bool Hv7Panel::writeFrames(std::initializer_list<QByteArray> writes)
{
    return writeFrames(std::vector<QByteArray>(writes));
}

bool Hv7Panel::writeFrames(const std::vector<QByteArray> &writes)
{
    if (!m_link.isOpen()) {
        warnPort(Status::failure(m_link.portLabel() + tr(": the port is not open")));
        return false;
    }
    for (const QByteArray &w : writes) {
        const Status s = sendToClock(w);
        if (!s.ok()) {
            warnPort(s);
            return false;
        }
    }
    return true;
}

} // namespace hv::panel
