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
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace hv::panel {

namespace code = link::code;

void Hv7Panel::connectSenders()
{
    const auto oneTouch = [this](QPushButton *b, QByteArray bytes) {
        connect(b, &QPushButton::clicked, this, [this, bytes] { writeFrames({bytes}); });
    };
    oneTouch(Adv5, link::commandFrame(code::Step5ms, {code::StepAdvance}));
    oneTouch(Ret5, link::commandFrame(code::Step5ms, {code::StepRetard}));
    oneTouch(AdvHour, link::commandFrame(code::StepHour, {code::StepAdvance}));
    oneTouch(RetHour, link::commandFrame(code::StepHour, {code::StepRetard}));
    oneTouch(ResyncNow, link::commandFrame(code::ResyncNow));
    oneTouch(ReRead, link::readDeviceFrame());
    // The read-device request after the defaults brings the panel up to date with them.
    connect(DefaultSet, &QPushButton::clicked, this, [this] {
        writeFrames({link::commandFrame(code::FactoryDefaults), link::readDeviceFrame()});
    });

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
        writeFrames({gnss::constellationCommand(gnss::constellationMask(
            GPSCheck->isChecked(), GLOCheck->isChecked(), GALCheck->isChecked(),
            BEICheck->isChecked(), QZSCheck->isChecked(), SBASCheck->isChecked()))});
    });
    connect(GnssModeSend, &QPushButton::clicked, this,
            [this] { writeFrames({gnss::timeModeCommand(GnssTimeMode->currentIndex())}); });
    connect(GnssFlashSend, &QPushButton::clicked, this,
            [this] { writeFrames({gnss::saveToFlashCommand()}); });
    connect(IniGPS, &QPushButton::clicked, this,
            [this] { writeFrames({gnss::receiverDateCommand(m_today())}); });
}

void Hv7Panel::sendTime()
{
    // A typed text of the wrong length sends nothing.
    const QByteArray frame = config::setTimeFrame(Settime->text());
    if (!frame.isEmpty())
        writeFrames({frame});
}

void Hv7Panel::sendDate()
{
    const QByteArray frame = config::setDateFrame(Setdate->text());
    if (!frame.isEmpty())
        writeFrames({frame});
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
        m_warnings.warn(upload.message()); // "Invalid File", and below it the line and the fix
        return;
    }
    writeFrames({upload.bytes});
}

void Hv7Panel::writeFrames(std::initializer_list<QByteArray> writes)
{
    writeFrames(std::vector<QByteArray>(writes));
}

void Hv7Panel::writeFrames(const std::vector<QByteArray> &writes)
{
    if (!m_link.isOpen()) {
        m_warnings.warn(m_link.portLabel() + tr(": the port is not open"));
        return;
    }
    for (const QByteArray &w : writes) {
        const Status s = m_link.write(w);
        if (!s.ok()) {
            m_warnings.warn(s.description());
            return;
        }
    }
}

} // namespace hv::panel
