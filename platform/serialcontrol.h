#pragma once
// The serial communications control the program talks to the modem through. The property
// names follow the way the rest of the program uses the control: set the port number and the
// line settings while closed, open it, write text, read what has arrived, and hear about line
// events through onComm().
#include <QByteArray>
#include <QObject>
#include <QString>

namespace CommError {
// Failures a port operation can report. DeviceUnavailable is the one the program tells apart:
// the device is missing, held by another program or not ours to open.
constexpr int None = 0;
constexpr int DeviceUnavailable = 68;
constexpr int PortNotOpen = 8012;
constexpr int PortAlreadyOpen = 8005;
constexpr int InvalidPortNumber = 8002;
constexpr int InvalidSettings = 380;
constexpr int WriteFailed = 8020;
constexpr int ReadFailed = 8021;
constexpr int DeviceLost = 8022;
} // namespace CommError

namespace CommEventCode {
constexpr int SendThreshold = 1;
constexpr int ReceiveThreshold = 2;
constexpr int CtsChanged = 3;
constexpr int DsrChanged = 4;
constexpr int CdChanged = 5;
constexpr int RingChanged = 6;
constexpr int Break = 1001;
constexpr int CtsTimeout = 1002;
constexpr int DsrTimeout = 1003;
constexpr int Frame = 1004;
constexpr int Overrun = 1006;
constexpr int CdTimeout = 1007;
constexpr int RxOverflow = 1008;
constexpr int RxParity = 1009;
constexpr int TxFull = 1010;
} // namespace CommEventCode

class SerialControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialControl() override = default;

    // Port number 1..4. Returns a CommError code; refused while the port is open.
    virtual int setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both.
    virtual int setHandshaking(int mode) = 0;
    virtual int handshaking() const = 0;
    // Line settings text such as " 2400,N, 8,1" (blanks around the numbers are allowed).
    // Applies at the next opening. Returns InvalidSettings for a text it cannot use.
    virtual int setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    virtual void setInputLen(int len) = 0;
    virtual int inputLen() const = 0;

    // true opens, false closes. Returns a CommError code (DeviceUnavailable for a port that is
    // missing, in use or not permitted).
    virtual int setPortOpen(bool open) = 0;
    virtual bool portOpen() const = 0;

    // Writes the bytes unchanged, in order. PortNotOpen on a closed port.
    virtual int output(const QByteArray& data) = 0;
    // Number of received bytes waiting; 0 on a closed port.
    virtual int inBufferCount() const = 0;
    // Returns and removes the waiting bytes (all of them when inputLen is 0). Empty on a
    // closed port; *error, when given, receives PortNotOpen then.
    virtual QByteArray input(int* error = nullptr) = 0;
    // Kind of the last line event (CommEventCode), valid inside onComm().
    virtual int commEvent() const = 0;

    // The device the port number maps to (for messages and logs).
    virtual QString deviceName() const = 0;
    // Why the last opening failed with DeviceUnavailable, in a few words for a message or a
    // log: "missing", "not a serial device", "in use by PID 1234 (minicom)", "in use by another
    // program", "not permitted (join the dialout group)". Empty when the last opening did not
    // fail that way or the reason is unknown.
    virtual QString unavailableReason() const { return {}; }

signals:
    // A line event or error; read commEvent() in the handler.
    void onComm();
    // Bytes arrived (the modem wait wakes on this, no polling).
    void dataArrived();
    // The port closed by itself (the device vanished); error is a CommError code.
    void portLost(int error);
};
