// The sound card line through the real program windows and a real sound server: a private
// PulseAudio with a null sink, recorded and decoded by an independent touch-tone decoder.
// Also the same windows on a machine without sound output.
#include "ui/app/linestatus.h"
#include "ui/app/mainwindow.h"
#include "core/calllog.h"
#include "ui/dialer/phone.h"
#include "line/sound/soundline.h"
#include "ui/modem/commdlg.h"
#include "core/clock.h"
#include "core/profilefile.h"
#include "support/privatepulse.h"
#include "support/scripteddialogs.h"
#include "support/scriptedmodem.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
fmCalNst* startOnTheSoundCard(testsupport::Harness& h) {
    h.platform().clock = &SystemClock(); // a real sound server plays in real time
    h.copyFromSource(QStringLiteral("resources/data/standard.abc"));
    h.copyFromSource(QStringLiteral("resources/data/buttons.bmp"));
    h.writeFile(QStringLiteral("bank.svm"), "\"Bank\",\"\",\"standard.abc\",\"buttons.bmp\"\r\n"
                                            "0,\"Pay a bill\",\"12#\",0,0,10,0\r\n"
                                            "0,\"Agent\",\"{S7=60}\",0,0,11,0\r\n"
                                            "0,\"Every key\",\"1234567890*#\",0,0,0,0\r\n");
    h.ini().writeString(QStringLiteral("Line"), QStringLiteral("Kind"), QStringLiteral("Sound"));
    fmCalNst* main = h.start();
    if (main) h.dialogs().clearRecords();
    return main;
}

bool pick(QComboBox* box, const QString& text) {
    const int row = box->findText(text);
    if (row < 0) return false;
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    return box->currentText() == text;
}
} // namespace

class TestSoundLineE2e : public QObject {
    Q_OBJECT
private slots:
    void entryDecodedFromTheSpeaker();
    void noSoundOutputThenTheModem();
    void exitWhileTheSinkIsSuspended();
};

void TestSoundLineE2e::entryDecodedFromTheSpeaker() {
    const QString decoder = QStandardPaths::findExecutable("multimon-ng");
    if (decoder.isEmpty()) QSKIP("multimon-ng is not installed");
    testsupport::PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    if (const QString why = pulse.record(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();

    testsupport::Harness h;
    fmCalNst* main = startOnTheSoundCard(h);
    QVERIFY(main);
    QVERIFY(qobject_cast<SoundLine*>(&main->line()));
    QVERIFY(!h.modem().portOpen());
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);

    // The click returns once the tones have been heard.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Pay a bill")));
    const qint64 ms = clock.elapsed();
    // Three tones of 100 ms, each with its 100 ms gap.
    QVERIFY2(ms >= 3 * 200 - 50, qPrintable(QString::number(ms)));
    qInfo("the click on \"Pay a bill\" returned after %lld ms", ms);
    QVERIFY(main->lineStatus()->stateText().startsWith(QStringLiteral("In call ")));
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Hang Up"));
    QCOMPARE(h.dialogs().messages().size(), 0);

    // A brace command is not sent, and the status says so.
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Agent")));
    QCOMPARE(main->lineStatus()->resultText(),
             QStringLiteral("Brace commands are not sent on the sound line"));

    QCOMPARE(pulse.decodeRecording(decoder), QStringLiteral("12#"));

    dialer->controls().mnuReceiver->trigger();
    QCOMPARE(main->lineStatus()->stateText(), QStringLiteral("Ended: Hung up"));
    QCOMPARE(main->line().hookState(), HookState::OnHook);

    // The call began with the click, not with Pick Up: it is logged all the same, as the
    // service's, with the entry whose tones were heard.
    const CallLogContents log = CallLog().read();
    QCOMPARE(log.calls.size(), 1);
    QCOMPARE(log.calls[0].service, QStringLiteral("Bank"));
    QCOMPARE(log.calls[0].fileName, QStringLiteral("bank.svm"));
    QCOMPARE(log.calls[0].result, QStringLiteral("Hung up"));
    QCOMPARE(log.calls[0].entries, (QVector<LoggedEntry>{{"Pay a bill", "12#"}}));
}

void TestSoundLineE2e::noSoundOutputThenTheModem() {
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", ("unix:" + nowhere.filePath("no-server")).toLocal8Bit());
    testsupport::Harness h;
    fmCalNst* main = startOnTheSoundCard(h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();

    // The click comes back (unplayed); the status says why, and the line is on hook.
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Pay a bill")));
    QCOMPARE(main->lineStatus()->stateText(), QStringLiteral("Ended: No sound output available"));
    QCOMPARE(main->lineStatus()->resultText(), QStringLiteral("No sound output available"));
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    QCOMPARE(dialer->controls().mnuReceiver->text(), QStringLiteral("&Pick Up"));
    QCOMPARE(h.dialogs().messages().size(), 0);

    // The voice modem can still be chosen, and works.
    main->ShowSetupDialog(false);
    QVERIFY(pick(main->commSettings()->controls().cbLine, QStringLiteral("Voice modem")));
    QCOMPARE(main->line().hookState(), HookState::OnHook);
    QVERIFY(h.modem().portOpen());
    h.modem().clearWritten();
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Agent")));
    QCOMPARE(h.modem().writtenLines(), QStringList{QStringLiteral("ATS7=60;")});
}

// File > Exit in the middle of an entry's tones, with the sink suspended so that the server
// takes no more samples: the program is closed and gone within a second.
void TestSoundLineE2e::exitWhileTheSinkIsSuspended() {
    testsupport::PrivatePulse pulse;
    if (const QString why = pulse.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    pulse.useInThisProcess();
    auto h = std::make_unique<testsupport::Harness>();
    fmCalNst* main = startOnTheSoundCard(*h);
    QVERIFY(main);
    fmPhone* dialer = main->activeDialer();
    QString suspended = QStringLiteral("not yet");
    QElapsedTimer clock;
    // The click waits in place for its tones; the sink is suspended and Exit chosen meanwhile.
    QTimer::singleShot(300, main, [&] {
        suspended = pulse.pactl({"suspend-sink", "callnest_test", "1"});
    });
    QTimer::singleShot(800, main, [&] {
        clock.start();
        testsupport::frameItem(main, QStringLiteral("&File"), QStringLiteral("&Exit"))->trigger();
    });
    QVERIFY(testsupport::clickEntry(dialer, QStringLiteral("Every key")));
    QVERIFY2(suspended.isEmpty(), qPrintable(suspended));
    QVERIFY(clock.isValid());
    QVERIFY(!main->isVisible());
    h.reset(); // the program's windows and lines go, as at the end of main()
    const qint64 ms = clock.elapsed();
    qInfo("Exit took %lld ms", ms);
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
}

QTEST_MAIN(TestSoundLineE2e)
#include "test_soundline_e2e.moc"
