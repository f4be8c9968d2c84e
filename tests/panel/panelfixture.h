#pragma once

#include "fakeseriallink.h"
#include "panel/hv7panel.h"
#include "panel/preferences.h"
#include "panel/warnings.h"
#include "recorders.h"
#include "recordingwarnings.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace hv::test {

// A panel over a fake serial line, a recording PC clock and preferences in a temporary folder.
struct PanelFixture
{
    QTemporaryDir dir;
    FakeSerialLink link;
    RecordingPcClock pcClock;
    RecordingWarnings warnings;
    std::unique_ptr<panel::Preferences> prefs;
    std::unique_ptr<panel::Hv7Panel> window;

    PanelFixture() { prefs = std::make_unique<panel::Preferences>(prefsFile()); }

    QString prefsFile() const { return dir.filePath(QStringLiteral("HV7PANEL/HV7PANEL.conf")); }

    // Stores a preference before start-up, as an earlier run would have.
    void store(const QString &key, const QString &value)
    {
        QSettings s(prefsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Startup/") + key, value);
    }
    QString stored(const QString &key) const
    {
        QSettings s(prefsFile(), QSettings::IniFormat);
        return s.value(QStringLiteral("Startup/") + key).toString();
    }

    panel::Hv7Panel &create()
    {
        window = std::make_unique<panel::Hv7Panel>(link, pcClock, warnings, *prefs);
        return *window;
    }
    panel::Hv7Panel &start()
    {
        create().startUp();
        window->Timer1->stop(); // tests drive the tick themselves
        return *window;
    }
};

// Bytes written as hex text, for readable failures: "01 FA 85".
inline QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// A time frame: FF, payload (positions 6-12 as given), FE.
inline QByteArray timeFrame(int sec, int day, int month, int year, int hour, int minute, int sats)
{
    return bytes({0xFF, 0, 0, 0, 0, 0, sec, day, month, year, hour, minute, sats, 0xFE});
}

// A settings dump frame around 17 payload bytes.
inline QByteArray dumpFrame(const QByteArray &payload)
{
    return bytes({0xFD}) + payload + bytes({0xFC});
}

} // namespace hv::test
