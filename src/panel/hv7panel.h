// SPDX-License-Identifier: MIT
#pragma once

#include "common/profile.h"
#include "common/status.h"
#include "config/settingsconfirmation.h"
#include "config/settingsframes.h"
#include "eventlog/eventlog.h"
#include "eventlog/warningsstay.h"
#include "intake/lineintake.h"
#include "intake/stepupdates.h"
#include "link/receivewindow.h"
#include "panel/hv7controls.h"
#include "panel/warnings.h"
#include "pctime/pcclock_time.h"
#include "pctime/pcclockupdate.h"
#include "pctime/pctimepipeline.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hv::link {
class SerialLink;
class SerialDevices;
struct SerialDevice;
} // namespace hv::link
namespace hv::reports {
struct DumpFields;
struct ClockReport;
} // namespace hv::reports
namespace hv::pctime {
class PcClock;
} // namespace hv::pctime
namespace hv::prefs {
class Preferences;
} // namespace hv::prefs
namespace hv::panel {

class AdapterDialog;
class AttentionMark;
class LogWindow;
class PcClockWindow;
class QuestionBar;
class TabChain;
class WallView;

// The HV7PANEL window: the panel's controls, the clock's settings as last read, and the
// reactions that bind them to the serial link. Protocol logic lives in the widget-free folders.
// The controls and the window's geometry are Hv7Controls' members, reached by the same names.
class Hv7Panel : public QWidget, public Hv7Controls
{
    Q_OBJECT
public:
    Hv7Panel(link::SerialLink &link, pctime::PcClock &pcClock, Warnings &warnings,
             prefs::Preferences &preferences, QWidget *parent = nullptr);
    ~Hv7Panel() override;

    // Restores the preferences, opens the stored port (or `port`, when the command line names
    // one: stored once it opens, as a pick would) and asks the clock for its settings.
    void startUp(std::optional<int> port = std::nullopt);
    // Stores where the DST file was picked; runs when the window closes.
    void shutDown();
    // One run of the tick's work: what has arrived since the last run reaches the display, the
    // PC's clock and the settings controls. Timer1 runs it once, 10 ms after a frame completes;
    // tests call it directly.
    void tick();
    // Frames no longer arm Timer1; the window is closing, or a test drives the tick by hand.
    void stopTicking();

    // Where "INIT GNSS DATE" takes the PC's local date from; tests pin it.
    void setTodaySource(std::function<QDate()> today) { m_today = std::move(today); }
    // The PC's clock as the PC clock updates and the status line read it; tests pin it.
    void setClockReadings(pctime::ClockReadings now);
    // The day the program counts as its build day (frames dated before it are refused, a PC
    // dated before it is plainly unset); tests pin it.
    void setBuildDay(const QDate &day) { m_time.keeper().setBuildDay(day); }
    // Where chrony's samples go; the panel's own socket unless a test gives a recorder.
    void setChronySender(pctime::ChronySender &sender) { m_time.setSender(sender); }
    const pctime::PcTimePipeline &pcTime() const { return m_time; }

    // The clock this window is for: the title names the profile, the port and the clock's
    // caption. The default profile goes unnamed.
    void setProfile(const Profile &profile);
    // The clock's caption as its last settings report gives it ("VR-730 Horavane"), "Horavane
    // 3" before the first report; the title ends with it.
    QString caption() const { return m_caption; }

    // Where the port list finds what each Com port leads to, and "Find adapters..." the
    // machine's serial devices: the ports folder (empty where the system names its ports, as on
    // Windows) and the device list. Not owned. Until set, the list names the built-in devices.
    void setPortDevices(const QString &portsDir, const link::SerialDevices *devices);
    // Names beside each Com port the device it leads to now, as the system describes it.
    void refreshPortRows();
    // The "Find adapters" window, made when it is first opened.
    AdapterDialog *openAdapterDialog();

    // The "PC Clock" window, made when it is first opened (by the readout, mouse or keyboard):
    // nothing of it exists before.
    PcClockWindow *openPcClockWindow();
    PcClockWindow *pcClockWindow() const;

    // The wall view: the clock's time, date, satellites and state for a room, full screen; made
    // when it is first opened (F11, the Wall button, --wall). It shows what the displays show.
    WallView *openWallView();
    WallView *wallView() const;
    // The bar above the status line where the panel asks about the PC's clock (a proven large
    // step, a zone mismatch) while everything else runs on.
    QuestionBar *questionBar() const { return m_questionBar; }
    // What becomes of each due PC clock update in step mode, and the question it asks; until
    // the answer the PC's clock is left as it is, said again each hour.
    intake::StepUpdates &stepUpdates() { return m_steps; }

    // How long the clock may stay silent before the displays dim, and what dims them.
    static constexpr int SilenceMs = int(intake::LineIntake::StaleAfter.count());
    QTimer *silenceTimer() { return m_intake.staleTimer(); }
    // The displays turn grey and say so in words: "NO SIGNAL" after SilenceMs without a sound
    // time frame, "PORT LOST" while a lost line waits to return, "PORT CLOSED" while none is
    // open. Their tool tips say since when and what the last frame read; the next sound frame
    // makes them live again. The intake's silence timer runs this; tests call it themselves.
    void showStale();
    // The status line says once when the open port has had no time frame for
    // FrameSilence::SayAfter, and once when frames come again. The intake's timer runs this
    // when that is due; tests call it themselves.
    void saySilence();
    // The one intake of the clock's line the window shows: the port session, each frame's
    // verdict, the PC-time pipeline.
    intake::LineIntake &lineIntake() { return m_intake; }
    // RxWindow, TimeData, DumpData, TimeFlag, DumpFlag: the intake's receive window.
    link::ReceiveWindow &rx() { return m_intake.receiveWindow(); }

    // The frame the PC's clock will be set from is stamped as it arrives, and a CPU left idle
    // can take tenths of a millisecond to wake for it. So the panel wakes this long before that
    // frame is due, and only then: between frames nothing else runs.
    static constexpr int WarmUpLeadMs = 5;
    QTimer *warmUpTimer() { return m_warmUp; }

    // How long the panel waits for the clock's settings report after asking for it, and what
    // follows when none comes: the status line says the clock did not answer. Tests call
    // reportOverdue() instead of waiting.
    static constexpr int ReportWaitMs = 3000;
    QTimer *reportTimer() { return m_reportWait; }
    void reportOverdue();

    // Writes the status line: the PC's time of day, then `text`; a text of several lines is
    // written on one, and whole in the tool tip. The log has it too. Under a warning less than
    // a minute old the line goes to the log only, and shows once that minute is over, unless
    // it is a success that `answers` the warning's subject: that replaces it at once.
    void say(const QString &text, eventlog::Subjects answers = {});

    // What happened in this run: every command sent, report heard, box and status line.
    // Memory only unless a sink (the log file) is given.
    eventlog::EventLog &eventLog() { return m_log; }
    // The "Log" window, made the first time it is opened (Ctrl+L, the Log button, the warning
    // mark): nothing of it exists before.
    LogWindow *openLogWindow();
    LogWindow *logWindow() const;
    // A routine line held back by a warning shows once the warning's minute is over: the timer
    // runs sayHeld() then, and so does each tick; tests call it themselves.
    QTimer *statusHoldTimer() { return m_statusHold; }
    void sayHeld();

    // The room the screen leaves the window (its available area less the window's frame). Where
    // it is smaller than the window, the window shrinks to it and its controls scroll. Tests
    // give a room of their own.
    void setScreenRoom(std::function<QSize()> room) { m_screenRoom = std::move(room); }
    // Sizes the window for the room: its full size where that fits.
    void fitToScreen();

    // The About box: version, licence, home and Qt version. F1 opens it, as does the About
    // button; it is not modal, so the panel keeps running while it is open.
    void showAbout();

    // Window-level state.
    std::int16_t CommNum = 0;
    std::int16_t PortError = 0;
    std::int16_t UpdateRate = 0;
    std::int16_t Secctr = 0;
    QString TimeString;
    QString DateString;
    std::uint8_t ToolsToggle = 0;
    std::int16_t ProdID = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // controls.cpp, controlframes.cpp: every control, its place and its link in the tab chain.
    void buildControls();
    void buildFrame2(TabChain &tab);
    void buildFrame4(TabChain &tab);
    void buildFrame1(TabChain &tab);
    void buildFrame3(TabChain &tab);
    void buildFrame5(TabChain &tab);
    void nameFields();
    void connectWindowKeys();
    // The scroll area, the status line and the About button for a window of `window`.
    void placeRows(QSize window);
    QSize screenRoom() const;

    // startup.cpp: start-up, the panel's own options, shutdown.
    void connectOptions();
    void portSelection();
    Status selectCommRow(int row);
    Status periodRule(const QString &text);
    void restoreDstPlace();
    bool keepsStoredDstPlace() const;
    void toolsToggle();
    void stored(bool ok);
    void showTitle();
    // The rows with the devices their ports lead to, described from `devices`.
    void showPortRows(const QList<link::SerialDevice> &devices);
    // The device picked in "Find adapters" becomes Com `port` and is opened; false when it did
    // not (the user kept the entry there, or it could not be made).
    bool useAdapter(const link::SerialDevice &device, int port);

    // receiving.cpp: the intake's verdicts shown, the tick, the displays' staleness.
    void connectReceiving();
    // Every time frame as the intake judged it; a damaged one is counted, never shown.
    void timeFrameArrived(const intake::TimeVerdict &verdict);
    void showStatus(const intake::ClockStatus &status);
    // The lost line came back by itself.
    void portReopened();
    void noteDamage(std::chrono::steady_clock::time_point now);
    void showStaleAs(const QString &words);
    // The line reader's priority for the PC Clock window.
    QString readerText() const;
    void showLive();
    void armTick();
    void refreshDisplayTips();

    // pcclockbinding.cpp: what the step updates say and ask, shown; the readout; the mode; the
    // PC Clock window.
    void connectPcUpdates();
    QString timeOfDayNow() const;
    void showOffset(const pctime::Measurement &frame);
    void chronyStateChanged();
    void restorePcTimeMode();
    void setFeedsChrony(bool feeds);
    QString pcTimeStateText() const;
    // The bar's height in a window `width` wide; 0 while it is hidden.
    int questionBarHeight(int width) const;
    void placeQuestionBar();

    // wallbinding.cpp: the wall view fed from the intake's state and the displays, and the keys
    // that open it.
    void connectWall();
    intake::ClockStatus wallStatus() const;
    // A time frame shown; an offset measured.
    void wallShowsFrame(const reports::ClockReport &report);
    void wallShowsOffset(const QString &pcMinusClock);

    // settingsbinding.cpp: the settings controls to and from the clock's settings.
    void connectSettings();
    config::PanelSettings settingsShown() const;
    void showZone(int code);
    void showSettings(const config::RoundOutcome &o);
    void adaptToModel(const config::RoundOutcome &o);
    // What a round of reports agreed on into the controls, the caption and the model's layout;
    // what it did not agree on keeps what the control held, and is marked. Returns the boxes
    // of values that fit no list.
    QStringList showOutcome(const config::RoundOutcome &o);
    void settingsReport();
    // The round ended, with agreement on every setting or not; `why` when it ended early.
    void roundEnded(const QString &why);
    // The status line's count of what the round confirmed and what not.
    QString outcomeText(const config::RoundOutcome &o, const QString &why) const;
    // One more read-device request of the round, and the wait for its report.
    void askAgain(const QString &said);
    void sendSettings();
    // The clock was asked for its settings anew: the next report opens a round of its own, and
    // the controls count as sent. Starts the wait for the report and says what was sent.
    void awaitReport(const QString &sent, eventlog::Subjects answers = {});
    // Controls that differ from the clock's last report (or what was last sent) wear the
    // attention frame, and the status line names them; so do those the reports did not agree
    // on, until the user picks a value.
    void connectChangeMarks();
    void markChanges();
    QStringList refreshMarks(); // the captions of the controls changed and not sent
    void picked(QWidget *control);
    void takeShownAsSent();
    // One box naming each setting the clock holds otherwise than it was sent; the status line
    // says how the report compared.
    void checkSentSettings(const config::RoundOutcome &o, const QString &why);

    // senders.cpp: the buttons that write command frames, and the DST file pickers.
    void connectSenders();
    void sendTime();
    void sendDate();
    void sendDst();
    void setDefaults();
    void driveChanged();
    void folderChanged();
    // Writes each byte string in its own write; checks the port first and stops at the first
    // refused write, with one warning box either way. True when every write was taken.
    bool writeFrames(std::initializer_list<QByteArray> writes);
    bool writeFrames(const std::vector<QByteArray> &writes);

    // eventlogging.cpp: what the window writes to the event log, the status line's rule for
    // warnings, the Log window and the warning mark.
    void connectEventLog();
    // Writes one byte string to the port; what was taken is logged, frame by frame.
    Status sendToClock(const QByteArray &bytes);
    // A warning box's text: logged, and on the status line for at least a minute.
    void sayWarning(const QString &text);
    // A warning box about `about`, which a later success on it takes off the status line.
    void warnAbout(eventlog::Subject about, const QString &text);
    // A warning's line, with its time of day, on the status line for at least a minute.
    void showWarning(const QString &said);
    void showOnStatusLine(const QString &said);
    void refreshWarningMark();

    void warn(const Status &status);
    // A failure of the serial port: its box says what to do next.
    void warnPort(const Status &status);
    void settingsReportWarnings(const QStringList &texts);

    // The seam every box of the window goes through: each box is also written to the status
    // line, so what it said stays there after it is closed, and to the log, questions with
    // their answers.
    class EchoingWarnings : public Warnings
    {
    public:
        EchoingWarnings(Hv7Panel &panel, Warnings &boxes)
            : m_panel(panel)
            , m_boxes(boxes)
        {}
        void warn(const QString &text) override;
        bool ask(const QString &text, const QString &accept, const QString &decline) override;

    private:
        Hv7Panel &m_panel;
        Warnings &m_boxes;
    };

    // What "SEND SETTINGS" sent, kept until the clock's next settings report is compared with it.
    struct SentSettings
    {
        config::PanelSettings settings;
        int prodId = 0;
    };

    link::SerialLink &m_link;
    pctime::PcClock &m_pcClock;
    eventlog::EventLog m_log{eventlog::Origin::Panel};
    eventlog::WarningsStay m_statusRule;
    eventlog::Subjects m_warningAbout; // what the box being shown is about, while warnAbout() runs
    QTimer *m_statusHold = nullptr;
    QString m_statusShown; // what the status line shows, with its time of day
    QPointer<LogWindow> m_logWindow;
    QPointer<WallView> m_wallView;
    EchoingWarnings m_echo;
    Warnings &m_warnings;
    prefs::Preferences &m_prefs;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    pctime::ClockReadings m_readings = pctime::ClockReadings::real();
    std::unique_ptr<pctime::ChronySender> m_chronySocket; // before m_time, which sends through it
    pctime::PcTimePipeline m_time;
    intake::LineIntake m_intake; // after m_time and m_log, which it drives
    intake::StepUpdates m_steps;
    QPointer<PcClockWindow> m_pcClockWindow;
    QString m_readoutTip; // the readout's words while the clock reports
    QString m_updateTip;  // "Update PC Clock"'s own tool tip, while the panel steps the clock
    pctime::TroubleLatch m_reportTroubles; // one box set per kind of faulty settings report
    QStringList *m_collecting = nullptr;   // warnings gathered instead of shown, while set
    QuestionBar *m_questionBar = nullptr;
    QTimer *m_warmUp = nullptr; // wakes the event loop and does nothing else; see WarmUpLeadMs
    QTime m_lastFrameAt;        // the PC's time of day when the last time frame arrived
    std::int16_t m_lastFramePort = 0; // the port that frame came in on
    bool m_stale = false;
    QString m_liveTip; // the time display's own tool tip
    bool m_tickBusy = false;
    bool m_ticking = false; // frames arm Timer1: from start-up until stopTicking()
    bool m_prefsWarned = false;
    bool m_shutDown = false;
    bool m_startedUp = false; // start-up has settled the DST pickers' place
    bool m_pickReads = false; // a port picked from now on is asked for the clock's settings
    Profile m_profile;
    QString m_caption = QStringLiteral("Horavane 3");
    QString m_portsDir;
    const link::SerialDevices *m_devices = nullptr;
    QPointer<AdapterDialog> m_adapterDialog;
    // The folder and file row the pickers fell back to while the stored folder is missing.
    std::optional<std::pair<QString, int>> m_fallbackPlace;

    // The settings controls with their captions, what each held when last filled or sent, and
    // its mark.
    struct SettingControl
    {
        QWidget *control;
        QString caption;
        std::unique_ptr<AttentionMark> mark;
        QVariant sent;
        // What the reports read it as, when no two agreed and the user has not picked a
        // value since: "Time Zone read as -2.5 and -5". SEND SETTINGS sends nothing then.
        QString unconfirmed;
    };
    std::vector<SettingControl> m_settingControls;
    QStringList m_changed;  // the captions of the settings changed and not sent
    bool m_filling = false; // a report is being written into the controls
    config::SettingsConfirmation m_confirmation;
    std::vector<QVariant> m_roundFirst; // the controls' values when the round's first report came
    // The model the last round of reports agreed on; none before the first.
    std::optional<int> m_model;
    // "Model read as VR-730 and VR-610" while the last round did not agree on it.
    QString m_modelUnconfirmed;
    reports::DamagedFrames m_damaged;
    QString m_damageTip; // "3 damaged frames in the last minute; last at 14:07:08"; or empty
    QString m_lastShown; // what Timedis showed of the last sound frame

    QTimer *m_reportWait = nullptr;      // runs while a settings report is awaited
    std::optional<SentSettings> m_sent;  // set from SEND SETTINGS until its report or timeout
    std::function<QSize()> m_screenRoom; // empty: the window's own screen
    bool m_followsScreen = false;        // the window's screen changes are followed
};

// Selects a list row as a user could; a row outside the list fails and changes nothing.
Status selectRow(QComboBox *list, int row);

// The window's title: the profile (when one is named), the port (when one is chosen) and the
// clock's caption, "A — Com3 — VR-730 Horavane".
QString panelTitle(const QString &profile, int port, const QString &caption);

} // namespace hv::panel
