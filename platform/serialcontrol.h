#pragma once
// The serial communications control the program talks to the modem through. The property
// names follow the way the rest of the program uses the control: set the port number and the
// line settings while closed, open it, write text, read what has arrived, and hear about line
// events through onComm().
#include <QByteArray>
#include <QObject>
#include <QString>

// Failures a port operation can report, with the program's numbers. DeviceUnavailable is the
// one the program tells apart: the device is missing, held by another program or not ours to
// open.
enum class CommError {
    None = 0,
    DeviceUnavailable = 68,
    InvalidSettings = 380,
    InvalidPortNumber = 8002,
    PortAlreadyOpen = 8005,
    PortNotOpen = 8012,
    WriteFailed = 8020,
    ReadFailed = 8021,
    DeviceLost = 8022,
};

// Line events and errors the control reports through onComm(), with the program's numbers.
enum class CommEventCode {
    None = 0,
    SendThreshold = 1,
    ReceiveThreshold = 2,
    CtsChanged = 3,
    DsrChanged = 4,
    CdChanged = 5,
    RingChanged = 6,
    Break = 1001,
    CtsTimeout = 1002,
    DsrTimeout = 1003,
    Frame = 1004,
    Overrun = 1006,
    CdTimeout = 1007,
    RxOverflow = 1008,
    RxParity = 1009,
    TxFull = 1010,
};

// Flow control on the line.
enum class Handshaking { None = 0, XonXoff = 1, RtsCts = 2, Both = 3 };

class SerialControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialControl() override = default;

    // Port number 1..4. Returns a CommError code; refused while the port is open.
    virtual CommError setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    // Flow control; applies at once when open.
    virtual CommError setHandshaking(Handshaking mode) = 0;
    virtual Handshaking handshaking() const = 0;
    // Line settings text such as " 2400,N, 8,1" (blanks around the numbers are allowed).
    // Applies at the next opening. Returns InvalidSettings for a text it cannot use.
    virtual CommError setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    virtual void setInputLen(int len) = 0;
    virtual int inputLen() const = 0;

    // true opens, false closes. Returns a CommError code (DeviceUnavailable for a port that is
    // missing, in use or not permitted).
    virtual CommError setPortOpen(bool open) = 0;
    virtual bool portOpen() const = 0;

    // Writes the bytes unchanged, in order. PortNotOpen on a closed port.
    virtual CommError output(const QByteArray& data) = 0;
    // Number of received bytes waiting; 0 on a closed port.
    virtual int inBufferCount() const = 0;
    // Sets the DTR line (a modem with &D2 hangs up while it is down). PortNotOpen on a closed
    // port; a control without modem lines has none to set and reports None.
    virtual CommError setDataTerminalReady(bool) { return CommError::None; }
    // Returns and removes the waiting bytes (all of them when inputLen is 0). Empty on a
    // closed port; *error, when given, receives PortNotOpen then.
    virtual QByteArray input(CommError* error = nullptr) = 0;
    // Kind of the last line event (CommEventCode), valid inside onComm().
    virtual CommEventCode commEvent() const = 0;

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
    void portLost(CommError error);
};
