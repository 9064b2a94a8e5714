#include "platform/qtserialcontrol.h"

#include "core/profilefile.h"

#include <array>

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace {

// Line states and driver counters are not events on every platform: they are sampled.
constexpr int kLinePollMs = 75;
constexpr int kHighestPort = 16;

QSerialPort::Parity toQt(char parity) {
    switch (parity) {
    case 'O':
        return QSerialPort::OddParity;
    case 'E':
        return QSerialPort::EvenParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits toQt(LineSettings::StopBits stop) {
    switch (stop) {
    case LineSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

QSerialPort::FlowControl flowFor(Handshaking handshaking) {
    // Qt has no combined mode; with both asked for, the hardware lines are the ones that count.
    switch (handshaking) {
    case Handshaking::XonXoff:
        return QSerialPort::SoftwareControl;
    case Handshaking::RtsCts:
    case Handshaking::Both:
        return QSerialPort::HardwareControl;
    case Handshaking::None:
        break;
    }
    return QSerialPort::NoFlowControl;
}

bool isLoss(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
           error == QSerialPort::ResourceError;
}

// Where quietAboutOwnLock passes every other message on, while a port closes.
QtMessageHandler s_previousHandler = nullptr;

void quietAboutOwnLock(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg &&
        text.startsWith(QLatin1String("Could not remove our own lock file")))
        return;
    if (s_previousHandler)
        s_previousHandler(type, context, text);
    else // a message from another thread in the instant before the handler was known
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
} // namespace

QtSerialControl::QtSerialControl(ProfileFile* ini, QObject* parent)
    : SerialControl(parent), m_ini(ini) {
    m_lineTimer.setInterval(kLinePollMs);
    connect(&m_lineTimer, &QTimer::timeout, this, &QtSerialControl::pollLines);
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialControl::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialControl::onError);
}

QtSerialControl::~QtSerialControl() {
    m_port.disconnect(this);
    close();
}

QString QtSerialControl::builtInDevice(int port) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString QtSerialControl::deviceFor(int port) const {
    if (m_resolver) return m_resolver(port);
    if (m_ini) {
        const QString named =
            m_ini->readString(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(port), {}, 1024)
                .trimmed();
        if (!named.isEmpty()) return named;
    }
    return builtInDevice(port);
}

void QtSerialControl::setDeviceResolver(std::function<QString(int)> resolver) {
    m_resolver = std::move(resolver);
}

CommError QtSerialControl::setCommPort(int port) {
    if (m_port.isOpen()) return CommError::PortAlreadyOpen;
    if (port < 1 || port > kHighestPort) return CommError::InvalidPortNumber;
    m_commPort = port;
    return CommError::None;
}

CommError QtSerialControl::setHandshaking(Handshaking mode) {
    if (int(mode) < 0 || int(mode) > 3) return CommError::InvalidSettings;
    m_handshaking = mode;
    if (m_port.isOpen()) applyLineSettings();
    return CommError::None;
}

CommError QtSerialControl::setSettings(const QString& settings) {
    std::optional<LineSettings> parsed = parseLineSettings(settings);
    if (!parsed) return CommError::InvalidSettings;
    m_settings = *parsed;
    m_settingsText = settings;
    if (m_port.isOpen()) applyLineSettings();
    return CommError::None;
}

CommError QtSerialControl::setPortOpen(bool open) {
    if (!open) {
        close();
        return CommError::None;
    }
    if (m_port.isOpen()) return CommError::PortAlreadyOpen;
    return this->open();
}

CommError QtSerialControl::refuse(const QString& reason) {
    m_reason = reason;
    return CommError::DeviceUnavailable;
}

QString QtSerialControl::reasonFor(QSerialPort::SerialPortError error,
                                   const QString& device) const {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return PortReason::missing();
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
        // The same error stands for a device we may not open and for one held exclusively.
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES)
            return PortReason::notPermitted(device);
#endif
        const qint64 pid = FlockHolder(device);
        return pid ? PortReason::inUseBy(pid) : PortReason::inUse();
    }
    default:
        return {};
    }
}

CommError QtSerialControl::open() {
    const QString device = deviceFor(m_commPort);
    m_problem.clear();
    m_reason.clear();
#ifndef Q_OS_WIN
    // A file, folder or pipe named as the device is no port; QSerialPort would leave a lock
    // file for it and fail later with a less telling error.
    const QFileInfo info(device);
    if (device.isEmpty() || !info.exists()) {
        m_problem = QStringLiteral("%1 does not exist").arg(device);
        return refuse(PortReason::missing());
    }
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        m_problem = QStringLiteral("%1 is not a serial device").arg(device);
        return refuse(PortReason::notADevice());
    }
    if (const qint64 pid = m_lock.holder(device)) {
        m_problem = QStringLiteral("%1 is locked by process %2").arg(device).arg(pid);
        return refuse(PortReason::inUseBy(pid));
    }
#endif
    // Open with values every device takes, then ask for the real ones: a pseudo-terminal
    // refuses parity and short characters, and QSerialPort would refuse to open at all.
    m_port.setPortName(device);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_problem = m_port.errorString();
        const QSerialPort::SerialPortError error = m_port.error();
        m_port.clearError();
        return refuse(reasonFor(error, device));
    }
#ifdef Q_OS_UNIX
    // QSerialPort's own lock file is not seen by every other program, and it overlooks theirs
    // and their flock(): hold the device in all the ways others look for.
    const int fd = static_cast<int>(m_port.handle());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const qint64 pid = FlockHolder(device);
        close();
        m_problem = QStringLiteral("%1 is locked by another program").arg(device);
        return refuse(pid ? PortReason::inUseBy(pid) : PortReason::inUse());
    }
    m_exclusive = ::ioctl(fd, TIOCEXCL) == 0;
    if (const qint64 pid = m_lock.acquire(device)) {
        // Another program wrote its lock between the check and now.
        close();
        m_problem = QStringLiteral("%1 is locked by process %2").arg(device).arg(pid);
        return refuse(PortReason::inUseBy(pid));
    }
    // One lock for the device, the one others look for and the signal handlers remove.
    // QSerialPort's goes, unless it has the same name, when ours has just replaced it, or
    // ours could not be written: some lock is better than none.
    const QString qtLock = OwnQSerialPortLock(device);
    if (!qtLock.isEmpty() && !m_lock.path().isEmpty() &&
        QFileInfo(qtLock).canonicalFilePath() != QFileInfo(m_lock.path()).canonicalFilePath())
        m_qtLockRemoved = QFile::remove(qtLock);
#endif
    m_commEvent = CommEventCode::None;
    m_dropped = 0;
    applyLineSettings();
    startLineWatch();
    return CommError::None;
}

void QtSerialControl::applyLineSettings() {
    QStringList refused;
    if (!m_port.setBaudRate(m_settings.baudRate)) refused << QStringLiteral("baud rate");
    if (!m_port.setDataBits(static_cast<QSerialPort::DataBits>(m_settings.dataBits)))
        refused << QStringLiteral("data bits");
    if (!m_port.setParity(toQt(m_settings.parity))) refused << QStringLiteral("parity");
    if (!m_port.setStopBits(toQt(m_settings.stopBits))) refused << QStringLiteral("stop bits");
    if (!m_port.setFlowControl(flowFor(m_handshaking))) refused << QStringLiteral("handshaking");
    m_port.clearError();
    if (!refused.isEmpty())
        m_problem = QStringLiteral("%1 refused the %2").arg(m_port.portName(), refused.join(u", "));
}

void QtSerialControl::close() {
    m_lineTimer.stop();
    m_watchPins = m_watchCounters = false;
    if (m_port.isOpen()) {
#ifdef Q_OS_UNIX
        // The exclusive mode outlives this opening while the device stays open elsewhere (the
        // other side of a pseudo-terminal): the next opening by a user would find it busy.
        if (m_exclusive) ::ioctl(static_cast<int>(m_port.handle()), TIOCNXCL);
#endif
        if (m_qtLockRemoved) {
            // QSerialPort removes the lock it wrote as it closes, and warns that it is gone:
            // no news, since it went when the port opened.
            const QtMessageHandler previous = qInstallMessageHandler(quietAboutOwnLock);
            s_previousHandler = previous;
            m_port.close();
            qInstallMessageHandler(previous);
        } else {
            m_port.close();
        }
    }
    m_qtLockRemoved = false;
    m_exclusive = false;
    m_port.clearError();
    m_lock.release();
}

void QtSerialControl::onError(QSerialPort::SerialPortError error) {
    // A vanished device reports this again on every pass of the event loop until the port
    // is closed, so close it here and now.
    if (!isLoss(error) || !m_port.isOpen()) return;
    m_problem = m_port.errorString();
    close();
    QMetaObject::invokeMethod(
        this, [this] { emit portLost(CommError::DeviceLost); }, Qt::QueuedConnection);
}

CommError QtSerialControl::setDataTerminalReady(bool on) {
    if (!m_port.isOpen()) return CommError::PortNotOpen;
    // A pseudo-terminal has no modem lines: the simulated modem cannot see it, which is no
    // failure of the port.
    m_port.setDataTerminalReady(on);
    return CommError::None;
}

CommError QtSerialControl::output(const QByteArray& data) {
    if (!m_port.isOpen()) return CommError::PortNotOpen;
    // A command line is a few bytes: hand them to the driver at once. Going through the port's
    // write buffer would wake the event loop once more for a write notification before the
    // answer can be read; whatever the driver does not take now still goes that way.
    qsizetype done = 0;
#ifdef Q_OS_UNIX
    while (done < data.size() && m_port.bytesToWrite() == 0) {
        const ssize_t n =
            ::write(m_port.handle(), data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
#endif
    if (done < data.size()) {
        const QByteArray rest = data.mid(done);
        if (m_port.write(rest) != rest.size()) return CommError::WriteFailed;
        m_port.flush();
    }
    return m_port.isOpen() ? CommError::None : CommError::WriteFailed;
}

void QtSerialControl::onReadyRead() {
    const qint64 excess = m_port.bytesAvailable() - kInputCap;
    if (excess > 0) {
        m_port.skip(excess);
        m_dropped += excess;
        raise(CommEventCode::RxOverflow);
    }
    if (m_port.isOpen()) emit dataArrived();
}

int QtSerialControl::inBufferCount() const {
    return m_port.isOpen() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

QByteArray QtSerialControl::input(CommError* error) {
    if (error) *error = m_port.isOpen() ? CommError::None : CommError::PortNotOpen;
    if (!m_port.isOpen()) return {};
    return m_inputLen > 0 ? m_port.read(m_inputLen) : m_port.readAll();
}

void QtSerialControl::raise(CommEventCode code) {
    m_commEvent = code;
    emit onComm();
}

void QtSerialControl::startLineWatch() {
    m_pins = m_port.pinoutSignals();
    m_watchPins = m_port.error() == QSerialPort::NoError;
    m_port.clearError();
#ifdef Q_OS_LINUX
    serial_icounter_struct counts{};
    m_watchCounters = ::ioctl(static_cast<int>(m_port.handle()), TIOCGICOUNT, &counts) == 0;
    m_counts = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
#endif
    if (m_watchPins || m_watchCounters) m_lineTimer.start();
}

void QtSerialControl::pollLines() {
    if (!m_port.isOpen()) return m_lineTimer.stop();
    if (m_watchCounters) pollCounters();
    if (m_watchPins && m_port.isOpen()) pollPins();
}

void QtSerialControl::pollPins() {
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    if (m_port.error() != QSerialPort::NoError) {
        m_port.clearError();
        return;
    }
    const QList<CommEventCode> events = LineChangeEvents(m_pins, pins);
    m_pins = pins;
    for (CommEventCode code : events)
        if (m_port.isOpen()) raise(code);
}

void QtSerialControl::pollCounters() {
#ifdef Q_OS_LINUX
    serial_icounter_struct now{};
    if (::ioctl(static_cast<int>(m_port.handle()), TIOCGICOUNT, &now) != 0) return;
    const LineErrorCounts counts = {now.frame, now.overrun, now.parity, now.brk, now.buf_overrun};
    const QList<CommEventCode> events = LineErrorEvents(m_counts, counts);
    m_counts = counts;
    for (CommEventCode code : events)
        if (m_port.isOpen()) raise(code);
#endif
}

QList<CommEventCode> LineChangeEvents(QSerialPort::PinoutSignals before, QSerialPort::PinoutSignals now) {
    const QSerialPort::PinoutSignals changed = before ^ now;
    const std::pair<QSerialPort::PinoutSignal, CommEventCode> lines[] = {
        {QSerialPort::ClearToSendSignal, CommEventCode::CtsChanged},
        {QSerialPort::DataSetReadySignal, CommEventCode::DsrChanged},
        {QSerialPort::DataCarrierDetectSignal, CommEventCode::CdChanged},
        {QSerialPort::RingIndicatorSignal, CommEventCode::RingChanged}};
    QList<CommEventCode> events;
    for (const auto& [line, code] : lines)
        if (changed.testFlag(line)) events << code;
    return events;
}

QList<CommEventCode> LineErrorEvents(const LineErrorCounts& before, const LineErrorCounts& now) {
    const std::array<CommEventCode, 5> codes = {CommEventCode::Frame, CommEventCode::Overrun,
                                                CommEventCode::RxParity, CommEventCode::Break,
                                                CommEventCode::RxOverflow};
    QList<CommEventCode> events;
    for (size_t k = 0; k < now.size(); ++k)
        if (now[k] != before[k]) events << codes[k];
    return events;
}
