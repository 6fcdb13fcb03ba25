// A pseudo-terminal pair for the serial tests: the port under test opens the
// slave by its path, as it would a USB adapter; the test plays the device on
// the master side.
#ifndef MF_TESTS_SERIAL_PTY_PAIR_H
#define MF_TESTS_SERIAL_PTY_PAIR_H

#include "posix_serial_port.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace mftest {

// QByteArray's own size type: int with Qt 5, qsizetype with Qt 6.
using ByteCount = decltype(QByteArray().size());

// Long enough that only a hang runs past it.
constexpr std::chrono::milliseconds kDeadline{5000};

class PtyPair {
public:
    PtyPair();  // fails the current test when no pty can be had
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    const QString &slavePath() const { return slavePath_; }

    // The device sends: every byte, waiting for room.
    void deviceSends(const QByteArray &bytes) const;
    // Bytes the device received, until count arrived or the deadline.
    QByteArray deviceReceives(ByteCount count) const;
    // Whatever the device has received by now, without waiting.
    QByteArray deviceDrains() const;

private:
    int master_ = -1;
    int slave_ = -1; // held until the port has the slave open
    QString slavePath_;
    friend class PortOnPty;
};

// A PosixSerialPort opened on the slave side of its own pty pair.
class PortOnPty {
public:
    explicit PortOnPty(const QString &frame = QStringLiteral("9600,8N1"));
    PtyPair pty;
    mfhost::PosixSerialPort port;
};

// Waits until the port's driver counts at least count bytes; false at the
// deadline. Bytes just written are often not counted yet.
bool waitCounted(mfhost::PosixSerialPort &port, qint64 count);

// Waits until the port can be read; false at the deadline.
bool waitReadable(const mfhost::PosixSerialPort &port);

// Bytes 0..255 over and over, shifted by seed, so that a lost, doubled or
// reordered stretch shows.
QByteArray patternBytes(ByteCount size, int seed = 0);

} // namespace mftest

#endif
