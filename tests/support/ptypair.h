// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace hv::test {

// A pseudo-terminal pair in raw mode: code under test opens slavePath(), the test plays the
// device on the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // False when the pair could not be made; error() then says why.
    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString error() const { return m_error; }

    int masterFd() const { return m_master; }
    // The kit's own slave descriptor, e.g. to read the line settings the code under test set.
    int slaveFd() const { return m_slave; }
    QString slavePath() const { return m_slavePath; }

    // Hands every byte to the master, pumping the Qt event loop while the pty is full so the
    // reading side can drain it. False on error or when timeoutMs passes first.
    bool writeToMaster(const QByteArray &bytes, int timeoutMs = 5000);
    // What reached the master: returns as soon as `count` bytes arrived, else what came within
    // timeoutMs. Pumps the Qt event loop meanwhile, since QSerialPort writes from it.
    QByteArray readFromMaster(qsizetype count, int timeoutMs = 5000);
    // Waits, without running the Qt event loop (so nobody consumes them), until at least
    // `count` bytes sit unread in the slave's input queue.
    bool waitForSlaveInput(int count, int timeoutMs = 5000) const;
    // The device goes away: the slave side sees a hang-up.
    void closeMaster();

private:
    int m_master = -1;
    // Held open for the pair's life: once no slave descriptor is open, master reads fail with
    // EIO and queued input is flushed, so the code under test could not close and reopen.
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

} // namespace hv::test
