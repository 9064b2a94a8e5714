// The ModemManager client against a mock ModemManager (python-dbusmock with tests/mm_mock.py)
// on a private system bus: listing, a call with tones, hanging up, every way a call fails, and
// a ModemManager that never answers. The mock answers in real time; the client's own times
// (the tones' pacing, the reply time-out) are on a manual clock that only the test moves.
#include "line/cellular/mmclient.h"
#include "support/linesupport.h"
#include "support/manualclock.h"
#include "support/mockmodemmanager.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {
using testsupport::MockModemManager;
using Event = MockModemManager::Event;
const QString mmPath = MockModemManager::managerPath;
// Identifies the modem that addModem(0) creates, for the tests that choose a modem explicitly.
const QString firstId = MockModemManager::equipmentId(0);

// What the client said, in order.
struct Record {
    // Keeps just the text of each change. A test can thus compare the whole course of a call, such
    // as dialing, ringing and connected, with one list.
    QStringList states;
    QStringList failures;
    // Sent tones and started pauses go into one string in the order they happen, so "1," means
    // that the tone was sent and the pause after it has begun.
    QString tones; // tones and pauses as sent
    int ended = 0;
    int tonesFinished = 0;

    // Create it before dial() so that no signal is missed. The lambdas hold the address of this
    // object, so it must not be copied or moved while the client can still emit.
    explicit Record(MmClient& client) {
        QObject::connect(
            &client, &MmClient::callStateChanged, &client,
            [this](MmCallState, MmCallStateReason, const QString& text) { states << text; });
        QObject::connect(&client, &MmClient::failed, &client,
                         [this](const QString& text) { failures << text; });
        QObject::connect(&client, &MmClient::callEnded, &client, [this] { ++ended; });
        QObject::connect(&client, &MmClient::toneSent, &client,
                         [this](const DialStep& s) { tones += s.symbol; });
        QObject::connect(&client, &MmClient::pauseStarted, &client,
                         [this](const DialStep& s) { tones += s.symbol; });
        QObject::connect(&client, &MmClient::tonesFinished, &client, [this] { ++tonesFinished; });
    }
};
// Takes every request to ModemManager's name and answers none, as a hung service would.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt D-Bus that the message has been dealt with. With false Qt would send
    // an error reply, and the client would see a failure instead of silence.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};
} // namespace

class TestMmClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void listsVoiceModems();
    void listingProblems_data();
    void listingProblems();
    void callWithTones();
    void hangUpEarly_data();
    void hangUpEarly();
    void failures_data();
    void failures();
    void silentModemManager();

private:
    bool startMock() { return m_mm.start(); }
    void stopMock() { m_mm.stop(); }
    QDBusMessage control(const QString& name, const QVariantList& args = {}) {
        return m_mm.control(name, args);
    }
    // The overrides replace single properties of the mock modem. With voice set to false, the
    // modem is there but cannot make calls.
    QString addModem(uint index, const QVariantMap& overrides = {}, bool voice = true) {
        return m_mm.addModem(index, overrides, voice);
    }
    QList<Event> events() { return m_mm.events(); }
    QStringList methods() { return m_mm.methods(); }
    QStringList liveCalls() { return m_mm.liveCalls(); }

    // Shared by all the tests. Its bus lives from initTestCase() to cleanupTestCase(), while the
    // mock service on it is started by the tests that need one.
    MockModemManager m_mm;
};

void TestMmClient::initTestCase() {
    // startBus() returns an empty string on success and otherwise the reason. Skipping here skips
    // every test of the class, so a machine without the needed tools does not report failures.
    if (const QString why = m_mm.startBus(); !why.isEmpty()) QSKIP(qPrintable(why));
}

// Runs after every test and every data row, even a failed one, so the next one starts with no
// ModemManager on the bus.
void TestMmClient::cleanup() {
    stopMock();
}

void TestMmClient::cleanupTestCase() {
    // The service is stopped before the bus that it is connected to.
    stopMock();
    m_mm.stopBus();
}

void TestMmClient::listsVoiceModems() {
    QVERIFY(startMock());
    addModem(0);
    // This modem has no voice, so it must be missing from the list. Its different maker would also
    // make it stand out there.
    addModem(1, {{"Manufacturer", "Other"}}, false);
    // A modem without numbers still has to be listed, with an empty list in their place.
    addModem(2, {{"OwnNumbers", QStringList()}, {"Model", "Cell Two"}});
    ManualClock clock;
    MmClient client(clock);
    QList<MmModem> modems;
    // An empty problem means success, so the variable starts with another text. The test can then
    // tell an answer with no problem from no answer yet.
    QString problem = "none yet";
    connect(&client, &MmClient::modemsListed, this, [&](const QList<MmModem>& m, const QString& p) {
        modems = m;
        problem = p;
    });
    client.listModems();
    QTRY_VERIFY(problem != "none yet");
    QCOMPARE(problem, QString());
    // The paths keep the mock's indexes: 0 and 2 are listed, and 1 is left out rather than
    // renumbered.
    const QList<MmModem> expected{
        {mmPath + "/Modem/0", "Acme", "Cell 0", {"+15550000"}, firstId},
        {mmPath + "/Modem/2", "Acme", "Cell Two", {}, "350000000000002"},
    };
    QCOMPARE(modems, expected);
}

void TestMmClient::listingProblems_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("modem");
    QTest::addColumn<QString>("problem");
    QTest::newRow("ModemManager not running") << false << false << "ModemManager is not running";
    QTest::newRow("no modem") << true << false << "No modem found";
    QTest::newRow("no modem with voice") << true << true << "No modem can make voice calls";
}

void TestMmClient::listingProblems() {
    QFETCH(bool, running);
    QFETCH(bool, modem);
    QFETCH(QString, problem);
    if (running) QVERIFY(startMock());
    // The modem is added without voice, which separates the last row from the one where there is
    // no modem at all.
    if (modem) addModem(0, {}, false);
    ManualClock clock;
    MmClient client(clock);
    QSignalSpy listed(&client, &MmClient::modemsListed);
    client.listModems();
    QVERIFY(listed.wait(10000));
    // The second argument of the signal is the problem, the first the list of modems.
    QCOMPARE(listed.at(0).at(1).toString(), problem);
}

void TestMmClient::callWithTones() {
    QVERIFY(startMock());
    addModem(0);
    ManualClock clock;
    MmClient client(clock);
    ToneTiming timing;
    // A tone with its gap takes 40 + 40 = 80 ms and a comma 250 ms. The clock steps of 79 and 249
    // further down stop one millisecond short of these.
    timing.tone = 40ms;
    timing.gap = 40ms;
    timing.comma = 250ms;
    client.setTiming(timing);
    Record record(client);
    // Tones asked for before the call exists and while it rings are sent only once it is
    // connected (the mock refuses a tone before).
    connect(&client, &MmClient::callStateChanged, this, [&](MmCallState state) {
        // These tones are added behind the "1," asked for right after dialing, so the complete
        // sequence is "1,2#".
        if (state == MmCallState::RingingOut) client.sendTones("2#");
    });
    client.dial(firstId, "+15551234");
    // The client counts as in a call as soon as dial() returns, although nothing has been created
    // on the modem yet.
    QVERIFY(client.inCall());
    client.sendTones("1,");
    // Polling lets the mock's answers arrive, but the manual clock stands still, so the client
    // cannot get past the first tone.
    QTRY_COMPARE_WITH_TIMEOUT(record.tones, QStringLiteral("1"), 10000);
    QCOMPARE(record.states, (QStringList{"Dialing: call started", "Ringing: call started",
                                         "Connected: answered"}));
    QCOMPARE(client.callState(), MmCallState::Active);
    const QList<Event> sent = events();
    // Three requests so far: CreateCall, Start and the first SendDtmf.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].method, QStringLiteral("CreateCall"));
    QCOMPARE(sent[0].argument, QStringLiteral("+15551234"));
    QCOMPARE(sent[1].method, QStringLiteral("Start"));
    // The path of the call as the mock recorded it with Start. It is compared at the end with the
    // argument of DeleteCall.
    const QString call = sent[1].argument;

    // One character per request, paced on the client's clock: the next step starts once the
    // modem has answered the tone and its tone and gap are up, whichever comes last. The bus
    // keeps the order of the client's messages, so the mock's list, asked for after a move of
    // the clock, holds every request the move sent.
    const QStringList one{"SendDtmf 1"};
    // mid(2) leaves out CreateCall and Start, so just the tone requests are compared.
    QCOMPARE(methods().mid(2), one);
    clock.advance(79); // answered, its time not up
    QCOMPARE(record.tones, QStringLiteral("1"));
    // The 80 ms are complete and the answer is already in, so the pause begins.
    clock.advance(1);
    QCOMPARE(record.tones, QStringLiteral("1,"));
    clock.advance(249);
    // The comma is timed by the client alone and sends nothing to the modem. At 249 of 250 ms the
    // list still holds one tone.
    QCOMPARE(methods().mid(2), one);
    clock.advance(1);
    QCOMPARE(methods().mid(2), (QStringList{"SendDtmf 1", "SendDtmf 2"}));
    // Moving the clock does not read from the bus, so the answer to "2" is still unread. Time
    // alone must not release the "#".
    clock.advance(80); // its time up, the answer not yet taken
    QCOMPARE(methods().mid(2), (QStringList{"SendDtmf 1", "SendDtmf 2"}));
    QTRY_VERIFY_WITH_TIMEOUT(record.tones.startsWith(QStringLiteral("1,2")), 10000);
    // Polling takes in the answer, and since the time has already passed, "#" follows without
    // another move of the clock.
    QTRY_COMPARE_WITH_TIMEOUT(record.tones, QStringLiteral("1,2#"), 10000);
    QCOMPARE(methods().mid(2), (QStringList{"SendDtmf 1", "SendDtmf 2", "SendDtmf #"}));
    // Finished when the last tone's time is up too.
    clock.advance(79);
    QCOMPARE(record.tonesFinished, 0);
    clock.advance(1);
    QCOMPARE(record.tonesFinished, 1);
    QCOMPARE(record.failures, QStringList());

    client.hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(record.ended, 1, 10000);
    QVERIFY(!client.inCall());
    // mid(5) leaves out CreateCall, Start and the three tones. The call is first hung up and then
    // deleted from the modem.
    QCOMPARE(methods().mid(5), (QStringList{"Hangup", "DeleteCall"}));
    QCOMPARE(events().last().argument, call);
    QCOMPARE(record.states.last(), QStringLiteral("Ended: hung up"));
    QCOMPARE(liveCalls(), QStringList());
    QCOMPARE(record.failures, QStringList());
}

void TestMmClient::hangUpEarly_data() {
    QTest::addColumn<bool>("waitForRinging");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("while ringing")
        << true << QStringList{"CreateCall", "Start", "Hangup", "DeleteCall"};
    // The hang-up follows dial() directly, so the mock must see no call request at all, not even
    // one to delete.
    QTest::newRow("before the call exists") << false << QStringList{};
}

void TestMmClient::hangUpEarly() {
    QFETCH(bool, waitForRinging);
    QFETCH(QStringList, calls);
    QVERIFY(startMock());
    addModem(0);
    // The call has to be still ringing when it is hung up, so the mock is told not to let it
    // connect in the meantime.
    control("SetBehaviour", {"ring", 30});
    ManualClock clock;
    MmClient client(clock);
    Record record(client);
    // An empty identifier leaves the choice of modem to the client.
    client.dial(QString(), "123");
    client.sendTones("99");
    // Two states have come in at this point, dialing and ringing.
    if (waitForRinging) QTRY_COMPARE_WITH_TIMEOUT(record.states.size(), 2, 10000);
    // Tones are now waiting from two requests, "99" and "8". The hang-up has to drop both.
    client.sendTones("8");
    client.hangUp();
    // The end is reported once in both rows, also when no call was ever created, and it does not
    // count as a failure.
    QTRY_COMPARE_WITH_TIMEOUT(record.ended, 1, 10000);
    QVERIFY(!client.inCall());
    QCOMPARE(record.failures, QStringList());
    // No tone went to a call that never connected.
    QCOMPARE(methods(), calls);
    QCOMPARE(liveCalls(), QStringList());
}

void TestMmClient::failures_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("created"); // a call was created, and so must be deleted
    QTest::newRow("ModemManager not running") << "stopped"
                                              << "ModemManager is not running" << false;
    QTest::newRow("no modem") << "none"
                              << "No modem found" << false;
    QTest::newRow("chosen modem without voice") << "novoice"
                                                << "The modem cannot make voice calls" << false;
    QTest::newRow("no modem with voice") << "novoiceany"
                                         << "No modem can make voice calls" << false;
    QTest::newRow("chosen modem not there") << "otherid"
                                            << "The modem 42 is not connected" << false;
    QTest::newRow("SIM locked") << "locked"
                                << "The SIM card is locked (SIM PIN needed)" << false;
    QTest::newRow("not registered") << "searching"
                                    << "The modem is not registered on a network" << false;
    QTest::newRow("registration denied") << "denied"
                                         << "The network refused to register the modem" << false;
    QTest::newRow("busy") << "busy"
                          << "The number is busy or the call was refused" << true;
    QTest::newRow("start refused") << "fail"
                                   << "The number is busy or the call was refused" << true;
    QTest::newRow("wrong number while ringing")
        << "wrongnumber"
        << "The call failed: wrong number or network error" << true;
    QTest::newRow("ended by the network") << "remoteend"
                                          << "The call was ended by the network" << true;
    QTest::newRow("ModemManager goes away") << "mmgone"
                                            << "ModemManager stopped during the call" << true;
    QTest::newRow("modem unplugged") << "unplugged"
                                     << "The modem was disconnected during the call" << true;
}

void TestMmClient::failures() {
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    QFETCH(bool, created);
    if (scenario != "stopped") QVERIFY(startMock());
    if (scenario == "novoice" || scenario == "novoiceany") addModem(0, {}, false);
    if (scenario == "otherid" || scenario == "busy" || scenario == "fail" ||
        scenario == "wrongnumber" || scenario == "remoteend" || scenario == "mmgone" ||
        scenario == "unplugged")
        addModem(0);
    // The plain and the unsigned numbers are deliberate: D-Bus is strict about types, and a
    // property has to arrive with the type the client expects.
    if (scenario == "locked") addModem(0, {{"State", 2}, {"UnlockRequired", 2u}});
    if (scenario == "searching") addModem(0, {{"State", 7}, {"RegistrationState", 2u}});
    if (scenario == "denied") addModem(0, {{"State", 6}, {"RegistrationState", 3u}});
    // For these two the scenario's name is also the name of the mock's behaviour.
    if (scenario == "busy" || scenario == "fail") control("SetBehaviour", {scenario, 30});
    if (scenario == "wrongnumber") control("SetBehaviour", {"ring", 30});

    ManualClock clock;
    MmClient client(clock);
    Record record(client);
    // Break the call off from outside once it reaches the state the scenario waits for.
    QString callPath;
    // Notes whether the call was ever answered, since a tone may reach the modem only in that
    // case.
    bool connected = false;
    connect(&client, &MmClient::callStateChanged, this,
            [&](MmCallState state, MmCallStateReason, const QString&) {
                const QList<Event> sofar = events();
                // The second recorded request is Start, and its argument is the path of the call.
                // The size check covers changes that come before it has been recorded.
                if (sofar.size() >= 2) callPath = sofar[1].argument;
                // This scenario breaks off while ringing. The others below wait until the call is
                // active. The path is wrapped as an object path so that it is not sent as a plain
                // string.
                if (scenario == "wrongnumber" && state == MmCallState::RingingOut)
                    control("RemoteHangup", {QVariant::fromValue(QDBusObjectPath(callPath)), 6u});
                if (state != MmCallState::Active) return;
                connected = true;
                if (scenario == "remoteend")
                    control("RemoteHangup", {QVariant::fromValue(QDBusObjectPath(callPath)), 4u});
                if (scenario == "unplugged") control("RemoveModem", {0u});
                if (scenario == "mmgone") stopMock();
            });
    // "42" matches no modem, and firstId names one that exists but has no voice. With an empty
    // identifier the same modem gives the message about no modem at all having voice.
    client.dial(scenario == "otherid"   ? "42"
                : scenario == "novoice" ? firstId
                                        : QString(),
                "5550100");
    client.sendTones("1");
    QTRY_COMPARE_WITH_TIMEOUT(record.ended, 1, 10000);
    // Exactly one message is expected, so a failure that is noticed in two ways must still be
    // reported once.
    QCOMPARE(record.failures, QStringList{message});
    QVERIFY(!client.inCall());
    // In these two scenarios no mock is left to ask for its records, so the test ends here.
    if (scenario == "mmgone" || scenario == "stopped") return;
    const QStringList calls = methods();
    QCOMPARE(calls.contains("CreateCall"), created);
    if (!connected) QVERIFY(!calls.contains("SendDtmf 1"));
    // Left ended: nothing of the call remains on the modem.
    if (created && scenario != "unplugged") QTRY_VERIFY(methods().contains("DeleteCall"));
    // Polled because the clean-up on the modem can finish after the client has already reported
    // the end.
    QTRY_COMPARE(liveCalls(), QStringList());
}

// A ModemManager that takes requests and never answers: each one fails once the reply
// time-out has passed on the client's clock, not a millisecond before.
void TestMmClient::silentModemManager() {
    // A named connection of its own, so that the silent service is a separate participant on the
    // bus and can be disconnected without touching the client's connection.
    QDBusConnection silent =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("silent"));
    SilentService service;
    // SubPath makes the object answer for every path below the root as well, so no request is
    // turned down for an unknown path.
    QVERIFY(silent.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
    QVERIFY(silent.registerService(MockModemManager::service));
    // Runs on every way out from here on, including a failed check that returns early. Otherwise
    // the name would stay taken on the bus. The client is declared later and so is destroyed
    // before this runs.
    const auto release = qScopeGuard([&] {
        silent.unregisterService(MockModemManager::service);
        silent.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
    });

    ManualClock clock;
    MmClient client(clock);
    client.setReplyTimeout(5s);
    Record record(client);
    QSignalSpy listed(&client, &MmClient::modemsListed);
    // The listing and the call wait for answers at the same time, and both time-outs start at
    // clock time 0.
    client.listModems();
    client.dial(QString(), "5550100");
    client.sendTones("1");
    // 4999 of the 5000 ms: nothing may have been reported yet.
    clock.advance(4999);
    QCOMPARE(listed.count(), 0);
    QCOMPARE(record.ended, 0);
    QVERIFY(client.inCall());
    clock.advance(1);
    // The signals have arrived by the time advance() returns, so no waiting in real time is
    // needed.
    QCOMPARE(listed.count(), 1);
    QCOMPARE(listed.at(0).at(0).value<QList<MmModem>>(), QList<MmModem>());
    QCOMPARE(listed.at(0).at(1).toString(), QStringLiteral("ModemManager does not answer"));
    // The listing reports its problem through modemsListed, so the single failure here belongs to
    // the call.
    QCOMPARE(record.failures, QStringList{"ModemManager does not answer"});
    QCOMPARE(record.ended, 1);
    QVERIFY(!client.inCall());
    // No timer may be left over, neither for a reply nor for the tone that was still waiting.
    QCOMPARE(clock.activeTimers(), 0);
}

QTEST_GUILESS_MAIN(TestMmClient)
#include "test_mmclient.moc"
