// The shared Open / Save As dialog of the main window: its settings, cancel and preset, the
// current directory, and, with Qt's real dialog, the default extension and the overwrite prompt.
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/qtdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Pairs of description and pattern, each part closed by a bar, so this string holds two filters
// although it contains four bars.
const QString kFilter = QStringLiteral("Phone Files (*.SVM)|*.svm|All Files (*.*)|*.*|");

// Creates an empty file, or empties an existing one. A relative path lands in the test's temporary
// folder, which init() makes current.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Runs the steps one after the other, each on the modal widget on top once there is one, while
// the dialog under test runs its own event loop.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    // Must be built before the call that opens the dialog, since that call blocks until the dialog
    // closes; the timer then fires inside the dialog's own event loop. The 10 second limit counts
    // from here, not from the first dialog.
    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(20);
        m_clock.start();
    }
    // True once the last step has been handed its widget. A step leaves the list before it runs,
    // so this says nothing about whether its checks passed.
    bool finished() const { return m_steps.isEmpty(); }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog nobody expected would otherwise wait forever.
        if (modal && m_clock.hasExpired(10000)) {
            // Rejecting the dialog lets the blocked call return, so the test goes on to its own
            // checks instead of hanging.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        // A widget stays on top for a while after its step, because the steps only queue their
        // accept or click; without the m_last test the next step would run on that same widget.
        // Only the latest widget is remembered, so a file dialog that is on top again after its
        // message box closes counts as new and gets the next step.
        if (!modal || m_steps.isEmpty() || modal == m_last) return;
        m_last = modal;
        Step step = m_steps.takeFirst();
        step(modal);
        // A finished driver can still be in scope while a later one works; left running, it would
        // reject the later driver's dialogs once its own 10 seconds were over.
        if (m_steps.isEmpty()) m_timer.stop();
    }
    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QWidget* m_last = nullptr;
};

// The name is captured by value because the step runs later, from the timer. The cast and the
// search for the edit field succeed only with Qt's own widget dialog, not with a native one.
ModalDriver::Step typeAndAccept(const QString& name) {
    return [name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The filter string holds two filters, not one per bar.
        QCOMPARE(dialog->nameFilters().size(), 2);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(name);
        // Invoked by name because QFileDialog declares accept() protected. Queued so that poll()
        // returns first: accepting may open the overwrite prompt with a nested event loop, and the
        // timer must be free to fire there for the next step.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

// Copies the prompt's text to the caller's string, which must outlive the dialog. The tests read
// it afterwards as proof that the prompt appeared.
ModalDriver::Step answerBox(QMessageBox::StandardButton button, QString* text) {
    return [button, text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        *text = box->text();
        QAbstractButton* b = box->button(button);
        QVERIFY(b);
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
    };
}

// Cancels the dialog on top, for instance the file dialog that is still open after a refused
// overwrite.
ModalDriver::Step reject() {
    return [](QWidget* modal) {
        QMetaObject::invokeMethod(qobject_cast<QDialog*>(modal), &QDialog::reject,
                                  Qt::QueuedConnection);
    };
}

} // namespace

// Each test starts in an empty temporary folder with a window on the scripted dialogs; those that
// need Qt's real dialog swap the window with makeMain(&m_real).
class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settings_data();
    void settings();
    void cancelKeepsPresetName();
    void callerPresetNameIsOffered();
    void choosingMakesFolderCurrent();
    void unknownKindAsksNothing();

    void realDialogAppendsDefaultExtension();
    void realDialogAsksBeforeOverwriting();
    void saveAsReplacesAFileNamedInOtherCase();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_oldCurrent;
    ScriptedDialogs m_scripted;
    QtDialogs m_real;
    fmCalNst* m_main = nullptr;
    void makeMain(Dialogs* dialogs);
};

void TestFileDialogs::init() {
    m_oldCurrent = QDir::currentPath();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Drops files queued and requests recorded by the previous test, which would otherwise answer
    // or be counted in this one.
    m_scripted = ScriptedDialogs();
    makeMain(&m_scripted);
}

// Replaces the window, so pointers and references into the old one are dead afterwards. On the
// call from init() m_main is null and the delete does nothing.
void TestFileDialogs::makeMain(Dialogs* dialogs) {
    delete m_main;
    Platform platform;
    platform.dialogs = dialogs;
    m_main = new fmCalNst(platform);
}

void TestFileDialogs::cleanup() {
    delete m_main;
    // makeMain() deletes whatever m_main holds, so a stale pointer here would be deleted twice.
    m_main = nullptr;
    // Leaves the temporary folder before its removal, so that the process is not left in a deleted
    // directory.
    QDir::setCurrent(m_oldCurrent);
    delete m_dir;
    m_dir = nullptr;
}

void TestFileDialogs::settings_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("flags");
    QTest::newRow("Open") << 1 << "Open" << 257;
    QTest::newRow("Save As") << 2 << "Save As" << 6;
}

void TestFileDialogs::settings() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, flags);
    // A different kind before must not leave anything behind.
    m_main->AskFileName(3 - kind);
    // Forgets the request for the other kind (3 - 1 = 2, 3 - 2 = 1), so the count below covers one
    // call.
    m_scripted.clearRecords();
    QCOMPARE(m_main->AskFileName(kind), QString());
    QCOMPARE(m_scripted.fileRequests().size(), 1);
    const FileDialogRequest& r = m_scripted.fileRequests().first();
    QCOMPARE(r.action, kind);
    QCOMPARE(r.title, title);
    QCOMPARE(r.flags, flags);
    QCOMPARE(r.filter, kFilter);
    QCOMPARE(r.filterIndex, 1);
    QCOMPARE(r.defaultExt, QStringLiteral("SVM"));
    // The same settings are checked again on the window's dialog control, where they must still
    // stand after the cancel.
    const FileDialogControl& d = m_main->fileDialog();
    QCOMPARE(d.DialogTitle, title);
    QCOMPARE(d.Flags, flags);
    QCOMPARE(d.Filter, kFilter);
    QCOMPARE(d.DefaultExt, QStringLiteral("SVM"));
    QVERIFY(d.CancelError);
    QCOMPARE(d.FilterIndex, 1);
}

void TestFileDialogs::cancelKeepsPresetName() {
    const QString chosen = QDir::current().filePath(QStringLiteral("bank.svm"));
    // One answer for three calls: with the queue empty, the scripted dialog acts as cancelled. The
    // chosen name must still be offered both times, even when the kind changes from Open to Save
    // As.
    m_scripted.queueFile(chosen);
    QCOMPARE(m_main->AskFileName(1), chosen);
    QCOMPARE(m_main->AskFileName(1), QString()); // cancelled
    QCOMPARE(m_main->AskFileName(2), QString()); // cancelled again
    const QList<FileDialogRequest>& asked = m_scripted.fileRequests();
    QCOMPARE(asked.size(), 3);
    QVERIFY(asked[0].fileName.isEmpty());
    QCOMPARE(asked[1].fileName, chosen);
    QCOMPARE(asked[2].fileName, chosen);
    QCOMPARE(m_main->fileDialog().FileName, chosen);
}

void TestFileDialogs::callerPresetNameIsOffered() {
    QCOMPARE(testsupport::frameOf(m_main).AskFileName(FileDialogKind::SaveAs,
                                                      QStringLiteral("Bank.svm")),
             QString());
    QCOMPARE(m_scripted.fileRequests().first().fileName, QStringLiteral("Bank.svm"));
}

void TestFileDialogs::choosingMakesFolderCurrent() {
    QVERIFY(QDir().mkpath(QStringLiteral("phones/more")));
    // Made absolute now, because the current directory changes further down.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("phones/more"));
    const QString before = QDir::currentPath();
    m_scripted.queueFile(QString()); // cancel: stays
    QCOMPARE(m_main->AskFileName(1), QString());
    QCOMPARE(QDir::currentPath(), before);
    m_scripted.queueFile(folder + QStringLiteral("/new.svm")); // Save As: need not exist yet
    QCOMPARE(m_main->AskFileName(2), folder + QStringLiteral("/new.svm"));
    QCOMPARE(QDir::currentPath(), folder);
}

void TestFileDialogs::unknownKindAsksNothing() {
    // The queued name tells the two outcomes apart: had a dialog been asked, it would have
    // returned this path instead of an empty string.
    m_scripted.queueFile(QStringLiteral("/tmp/x.svm"));
    QCOMPARE(m_main->AskFileName(0), QString());
    QCOMPARE(m_main->AskFileName(7), QString());
    QVERIFY(m_scripted.fileRequests().isEmpty());
}

void TestFileDialogs::realDialogAppendsDefaultExtension() {
    makeMain(&m_real);
    ModalDriver driver({typeAndAccept(QStringLiteral("bank"))});
    const QString name = m_main->AskFileName(2);
    QVERIFY(driver.finished());
    // The extension is added exactly as the default is spelled, in capitals.
    QCOMPARE(name, QDir::current().filePath(QStringLiteral("bank.SVM")));
    // A name with an extension keeps it.
    ModalDriver second({typeAndAccept(QStringLiteral("notes.txt"))});
    QCOMPARE(m_main->AskFileName(2), QDir::current().filePath(QStringLiteral("notes.txt")));
}

void TestFileDialogs::realDialogAsksBeforeOverwriting() {
    touch(QStringLiteral("bank.svm"));
    makeMain(&m_real);
    const QString existing = QDir::current().filePath(QStringLiteral("bank.svm"));
    QString asked;
    // Refusing the overwrite leaves the dialog open; cancelling it then gives "".
    ModalDriver refuse(
        {typeAndAccept(QStringLiteral("bank.svm")), answerBox(QMessageBox::No, &asked), reject()});
    QCOMPARE(m_main->AskFileName(2), QString());
    QVERIFY(refuse.finished());
    QVERIFY2(asked.contains(QStringLiteral("bank.svm")), qPrintable(asked));

    // Emptied so that the check below can only pass on the text of a second prompt.
    asked.clear();
    ModalDriver accept(
        {typeAndAccept(QStringLiteral("bank.svm")), answerBox(QMessageBox::Yes, &asked)});
    QCOMPARE(m_main->AskFileName(2), existing);
    QVERIFY(!asked.isEmpty());

    // Open does not ask.
    ModalDriver open({typeAndAccept(QStringLiteral("bank.svm"))});
    QCOMPARE(m_main->AskFileName(1), existing);
    QVERIFY(open.finished());
}

// "bank" typed where "bank.svm" exists becomes "bank.SVM": the same phone file, so Save As asks
// and then replaces bank.svm instead of writing a second file beside it.
void TestFileDialogs::saveAsReplacesAFileNamedInOtherCase() {
    touch(QStringLiteral("bank.svm"));
    makeMain(&m_real);
    QString asked;
    ModalDriver refuse(
        {typeAndAccept(QStringLiteral("bank")), answerBox(QMessageBox::No, &asked), reject()});
    QCOMPARE(m_main->AskFileName(2), QString());
    QVERIFY(refuse.finished());
    // The comparison is case-sensitive, so the prompt must name the file as it is on disk;
    // "bank.SVM" would not do.
    QVERIFY2(asked.contains(QStringLiteral("bank.svm")), qPrintable(asked));

    ModalDriver accept({typeAndAccept(QStringLiteral("bank")), answerBox(QMessageBox::Yes, &asked)});
    // The result also takes the spelling on disk, not the "bank.SVM" that appending the default
    // extension gives.
    QCOMPARE(m_main->AskFileName(2), QDir::current().filePath(QStringLiteral("bank.svm")));
    QVERIFY(accept.finished());
}

QTEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
