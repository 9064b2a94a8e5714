#pragma once
// A cellular modem reached through ModemManager as the program's line: Pick Up places a voice
// call, the entries' tones are sent in it as DTMF, and the line's call state follows the
// network's. ModemManager holds the modem's ports, so this line never opens a serial port.
#include "line/line.h"
#include "line/cellular/mmclient.h"

#include <QDBusConnection>
#include <QList>

#include <memory>

class Clock;
class ClockTimer;

class CellularLine : public Line {
    Q_OBJECT
public:
    explicit CellularLine(Clock& clock, const QDBusConnection& bus = QDBusConnection::systemBus(),
                          QObject* parent = nullptr);
    ~CellularLine() override;

    // The equipment identifier of the modem to call with; empty: the first voice modem.
    void setModem(const QString& equipmentId) { m_modem = equipmentId; }
    const QString& modem() const { return m_modem; }
    void setTiming(const ToneTiming& timing);
    ToneTiming timing() const { return m_timing; }
    MmClient& client() { return *m_client; }

    // The part of a typed number that is called (digits, "*", "#" and a leading "+", up to
    // the first pause), and what follows the pause, sent as tones once the call is connected.
    struct SplitNumber {
        QString call;
        QString tones;
    };
    static SplitNumber splitNumber(const QString& number);

    // Pick Up calls the number (the request ends ok once the call is up); Hang Up (also while
    // it rings) ends and deletes the call.
    LineRequest* toggleHook(const QString& number) override;
    LineRequest* hangUp() override;
    // The modem's sound is not the program's to switch.
    void toggleSpeaker() override {}
    bool hasSpeaker() const override { return false; }
    void setVolume(int position) override;
    void reset() override;
    bool open() override;
    void close() override;
    // The program's end: a call in progress is hung up, and ModemManager is given up to
    // patience to take it down, so that no call stays up after the program has gone. The
    // line is closed, and the request ends, once it has gone or patience is over.
    LineRequest* shutDown(std::chrono::milliseconds patience);
    LineRequest* shutDown() override { return shutDown(std::chrono::seconds(2)); }
    void applyChoice(const LineChoice& choice) override;

protected:
    // "DT" and dial characters are sent as DTMF once the call is connected; the request ends
    // when they have been sent (not ok when the call ended first, or there is no call). Brace
    // commands are not sent.
    void startCommand(const QString& command, CommandOrigin origin, LineRequest* request) override;

private:
    void endDialRequest(bool ok);
    void endShutDown();
    void dial(const SplitNumber& number);
    void endCall(const QString& reason);
    void onCallState(MmCallState state, const QString& text);
    void onFailed(const QString& message);
    void onCallEnded();

    Clock& m_clock;
    MmClient* m_client;
    ToneTiming m_timing;
    QString m_modem;
    // Requests whose tones are still to be sent.
    LineRequestQueue m_waits;
    // Pick Up's request, until the call is up or has ended.
    LineRequest* m_dialRequest = nullptr;
    // The program's end, while ModemManager takes the call down.
    LineRequest* m_shutDown = nullptr;
    std::unique_ptr<ClockTimer> m_shutDownLimit;
    // A Pick Up made while ModemManager still ends the last call goes out once it has.
    bool m_dialPending = false;
    SplitNumber m_pending;
    bool m_braceNoted = false;
};
