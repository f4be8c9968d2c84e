// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"
#include "panel/pcclockwindow.h"
#include "panelfixture.h"
#include "recordingchronysender.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <cerrno>
#include <functional>

using namespace hv;
using namespace hv::test;

namespace {

// A panel, and what a row needs besides: a chrony socket that refuses or records.
struct Scene
{
    PanelFixture f;
    RecordingChronySender chrony;

    panel::Hv7Panel &start()
    {
        f.create().setChronySender(chrony);
        f.window->startUp();
        f.window->stopTicking();
        return *f.window;
    }
    // Confirmed time frames a second apart from 14:07:01, each taken by a tick.
    void frames(int count)
    {
        for (int n = 1; n <= count; ++n) {
            f.link.inject(timeFrame(n, 9, 3, 25, 14, 7, 8));
            f.window->tick();
        }
    }
};

using Bring = std::function<void(Scene &)>;

// What a label or a tool tip puts on screen: its text, or what rich text makes of it. A tool
// tip, like a label left to decide, is rich text when Qt guesses so.
QString shown(const QString &text, Qt::TextFormat format)
{
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Every label of the window (its PC Clock window among them) whose text mentions `marker`, by
// its name, and every tool tip that does, by its widget's name and " tip"; with what it shows.
QMap<QString, QString> mentions(QWidget &window, const QString &marker)
{
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    QMap<QString, QString> found;
    for (QWidget *w : widgets) {
        if (w->toolTip().contains(marker))
            found.insert(w->objectName() + QStringLiteral(" tip"),
                         shown(w->toolTip(), Qt::AutoText));
        if (auto *label = qobject_cast<QLabel *>(w); label && label->text().contains(marker))
            found.insert(label->objectName(), shown(label->text(), label->textFormat()));
    }
    return found;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

} // namespace

Q_DECLARE_METATYPE(Bring)

// Names from outside the panel, holding what looks like markup, are shown as written wherever
// they appear: on the status line and in its tool tip, on the displays' and the readout's tool
// tips, in the PC Clock window's labels.
class PanelPlainTextTest : public QObject
{
    Q_OBJECT
private slots:
    void namesShowAsWritten_data();
    void namesShowAsWritten();
};

void PanelPlainTextTest::namesShowAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Bring>("bring");
    QTest::addColumn<QStringList>("places");

    const QStringList statusLine{QStringLiteral("StatusLine"), QStringLiteral("StatusLine tip")};

    // The name another program's lock file gives: the port's holder, in the refusal.
    QTest::newRow("process holding the port") << "<h1>BIG</h1>" << Bring([](Scene &s) {
        s.f.link.unopenable = {1};
        s.f.link.openFailure = QStringLiteral("the port is open in process 4242 (<h1>BIG</h1>)");
        s.start();
    }) << statusLine;
    // A ports-folder link names any device, and a USB adapter names itself.
    QTest::newRow("device of the port")
        << "/dev/serial/by-id/usb-&lt;b&gt;BIG&lt;/b&gt;-if00" << Bring([](Scene &s) {
               s.f.link.device =
                   QStringLiteral("/dev/serial/by-id/usb-&lt;b&gt;BIG&lt;/b&gt;-if00");
               s.f.link.writeFailure = QStringLiteral("Input/output error");
               s.start();
           })
        << statusLine;
    QTest::newRow("stored DST folder that is gone")
        << "/nonexistent/<h1>BIG</h1>" << Bring([](Scene &s) {
               s.f.store(QStringLiteral("Directory"), QStringLiteral("/nonexistent/<h1>BIG</h1>"));
               s.start();
           })
        << statusLine;
    QTest::newRow("DST file refused") << "<h1>BIG.txt" << Bring([](Scene &s) {
        const QString folder = s.f.dir.filePath(QStringLiteral("dst"));
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/<h1>BIG.txt"), "1\r\n2\r\n3\r\n");
        auto &w = s.start();
        QVERIFY(w.Dir1->setPath(folder).ok()); // picks the file, as a user would
        QTest::mouseClick(w.SendDST, Qt::LeftButton);
        QCOMPARE(s.f.warnings.texts.size(), 1);
    }) << statusLine;
    // A socket path typed in the PC Clock window; chrony refuses the sample.
    QTest::newRow("chrony socket") << "/run/<h1>BIG</h1>.sock" << Bring([](Scene &s) {
        QSettings stored(s.f.prefsFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("PcClock/Mode"), QStringLiteral("chrony"));
        stored.setValue(QStringLiteral("PcClock/Socket"), QStringLiteral("/run/<h1>BIG</h1>.sock"));
        stored.sync();
        s.chrony.outcome = {EACCES, QStringLiteral("Permission denied")};
        s.start();
        s.frames(4);
        QVERIFY(!s.chrony.samples.empty());
    })
                                   << statusLine +
                                          QStringList{QStringLiteral("modeState"),
                                                      QStringLiteral("PcClockReadout tip")};
    QTest::newRow("file the offsets are saved to")
        << "/nonexistent/<h1>BIG</h1>.csv" << Bring([](Scene &s) {
               auto &w = s.start();
               panel::PcClockWindow *clock = w.openPcClockWindow();
               clock->setSaveFileChooser([](QWidget *, const QString &) {
                   return QStringLiteral("/nonexistent/<h1>BIG</h1>.csv");
               });
               QTest::mouseClick(clock->findChild<QPushButton *>(QStringLiteral("saveCsv")),
                                 Qt::LeftButton);
           })
        << QStringList{QStringLiteral("saveResult")};
    // The time service's own words when it refuses to set the PC's clock.
    QTest::newRow("time service's refusal") << "<h1>BIG</h1>" << Bring([](Scene &s) {
        s.f.store(QStringLiteral("Enabled"), QStringLiteral("1"));
        // Due on frames 2 and 4; the first waits until it is known where in the second the
        // frames come, the second is refused.
        s.f.store(QStringLiteral("UpdatePeriod"), QStringLiteral("2"));
        s.f.pcClock.failure = QStringLiteral("<h1>BIG</h1>");
        s.start();
        s.frames(10); // past three periods, and ten frames, without an update
        QVERIFY(s.f.pcClock.refused > 0);
    }) << statusLine + QStringList{QStringLiteral("Timedis tip")};
}

void PanelPlainTextTest::namesShowAsWritten()
{
    QFETCH(QString, name);
    QFETCH(Bring, bring);
    QFETCH(QStringList, places);

    Scene s;
    bring(s);
    if (QTest::currentTestFailed())
        return;
    // The PC Clock window is walked too, open whatever the row did.
    s.f.window->openPcClockWindow();

    const QMap<QString, QString> found = mentions(*s.f.window, QStringLiteral("BIG"));
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        QVERIFY2(it.value().contains(name),
                 qPrintable(it.key() + QStringLiteral(" shows: ") + it.value()));
    for (const QString &place : places)
        QVERIFY2(found.contains(place),
                 qPrintable(place + QStringLiteral(" does not name it; these do: ") +
                            QStringList(found.keys()).join(QStringLiteral(", "))));
}

QTEST_MAIN(PanelPlainTextTest)
#include "test_panel_plaintext.moc"
