#pragma once
// The serial control on a real port through QSerialPort. Port n is /dev/ttyS(n-1) on Linux and
// COMn on Windows unless CalNst.ini names another device in [Ports] Com<n>=, read at each opening
// so that a changed file takes effect without a restart.
//
// A port another program has is refused (DeviceUnavailable, with the holder named in
// unavailableReason()): a live lock file in the lock folder, a flock() on the device, or a device
// opened exclusively. While open the control holds all three itself: its own lock file (when
// the folder takes one), flock(LOCK_EX) on its descriptor and the terminal's exclusive mode.
// That lock file is the only one: QSerialPort's own is removed as the port opens.
#include "core/linesettings.h"
#include "platform/portlock.h"
#include "platform/serialcontrol.h"

#include <QList>
#include <QSerialPort>
#include <QTimer>

#include <array>
#include <functional>

class ProfileFile;

// The driver's error counters the control watches: framing, overrun, parity, break and
// receive buffer overrun.
using LineErrorCounts = std::array<int, 5>;
// The line events for a change of the modem lines: CTS, DSR, CD and RI, in that order.
QList<CommEventCode> LineChangeEvents(QSerialPort::PinoutSignals before, QSerialPort::PinoutSignals now);
// The error events for counters that moved: 1004, 1006, 1009, 1001, 1008, in that order.
QList<CommEventCode> LineErrorEvents(const LineErrorCounts& before, const LineErrorCounts& now);

class QtSerialControl : public SerialControl {
    Q_OBJECT
public:
    // ini may be null: then only the built-in device names are used.
    explicit QtSerialControl(ProfileFile* ini, QObject* parent = nullptr);
    ~QtSerialControl() override;

    CommError setCommPort(int port) override;
    int commPort() const override { return m_commPort; }
    CommError setHandshaking(Handshaking mode) override;
    Handshaking handshaking() const override { return m_handshaking; }
    CommError setSettings(const QString& settings) override;
    QString settings() const override { return m_settingsText; }
    void setInputLen(int len) override { m_inputLen = qMax(0, len); }
    int inputLen() const override { return m_inputLen; }

    CommError setPortOpen(bool open) override;
    bool portOpen() const override { return m_port.isOpen(); }

    CommError output(const QByteArray& data) override;
    CommError setDataTerminalReady(bool on) override;
    int inBufferCount() const override;
    QByteArray input(CommError* error = nullptr) override;
    CommEventCode commEvent() const override { return m_commEvent; }

    QString deviceName() const override { return deviceFor(m_commPort); }
    QString unavailableReason() const override { return m_reason; }

    // The device a port number stands for: the [Ports] entry, else the built-in name.
    QString deviceFor(int port) const;
    static QString builtInDevice(int port);
    // Replaces the device lookup (the [Ports] entries and the built-in names).
    void setDeviceResolver(std::function<QString(int)> resolver);
    // The system's reason for the last failed opening, or for line settings the device
    // refused (it opens anyway with its own values for those); empty when all went well.
    QString lastProblem() const { return m_problem; }

    // The folder of the lock files (DefaultLockFolder() unless set); applies at the next opening.
    void setLockFolder(const QString& folder) { m_lock.setFolder(folder); }
    QString lockFolder() const { return m_lock.folder(); }
    // The lock file held while the port is open; empty when none could be written.
    QString lockPath() const { return m_lock.path(); }

    // Unread input is kept to its newest kInputCap bytes: a device that talks while nobody
    // reads costs no more memory. Each time older bytes go, the receive-buffer overflow event
    // (1008) is raised; droppedInput() counts the bytes dropped since the port was opened.
    static constexpr qint64 kInputCap = 64 * 1024;
    qint64 droppedInput() const { return m_dropped; }

private:
    CommError refuse(const QString& reason);
    QString reasonFor(QSerialPort::SerialPortError error, const QString& device) const;
    void onReadyRead();
    CommError open();
    void close();
    void applyLineSettings();
    void onError(QSerialPort::SerialPortError error);
    void startLineWatch();
    void pollLines();
    void pollPins();
    void pollCounters();
    void raise(CommEventCode code);

    QSerialPort m_port;
    ProfileFile* m_ini;
    std::function<QString(int)> m_resolver;
    int m_commPort = 1;
    Handshaking m_handshaking = Handshaking::None;
    QString m_settingsText = QStringLiteral("2400,n,8,1");
    LineSettings m_settings;
    int m_inputLen = 0;
    CommEventCode m_commEvent = CommEventCode::None;
    QString m_problem;
    QString m_reason;
    PortLock m_lock;
    qint64 m_dropped = 0;
    bool m_exclusive = false;
    bool m_qtLockRemoved = false;

    QTimer m_lineTimer;
    bool m_watchPins = false;
    bool m_watchCounters = false;
    QSerialPort::PinoutSignals m_pins;
    // frame, overrun, parity, break, buffer overrun, as the driver counts them
    LineErrorCounts m_counts{};
};
