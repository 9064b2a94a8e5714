// The platform adapters that talk to Qt: file dialog settings and message boxes, typed keys
// acting on whichever menu bar is showing, and the single-instance guard.
#include "platform/localinstanceguard.h"
#include "ui/desktop/qtdialogs.h"
#include "ui/desktop/qtkeytyper.h"
#include "support/scripteddialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString PhoneFilter = QStringLiteral("Phone Files (*.SVM)|*.svm|All Files (*.*)|*.*|");

// Runs `step` on the modal widget of type T once it is up (dialogs run their own loop). The
// watch ends with `owner`, so that a step never waited for cannot act in a later test.
template <typename T> void whenModal(QObject* owner, std::function<void(T*)> step) {
    // Polling is needed because the dialog does not exist yet: the test arms the watch first and
    // then makes a call that blocks until the dialog closes. The timer keeps firing inside that
    // dialog's own event loop.
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        // The cast fails for a modal widget of another type, and the timer then simply ticks on. A
        // watch for a message box can therefore be armed while a file dialog is still on top.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer has to stop before the step runs, because a step may open a further dialog
            // with its own loop, and a live timer would run the step a second time in there.
            // Deletion is deferred since the timer's own signal is still being handled.
            timer->deleteLater();
            timer->stop();
            step(w);
        }
    });
    timer->start();
}

// The result is null for a button that the box does not show, so a data row may only press a
// button that belongs to its button set.
QAbstractButton* messageButton(QMessageBox* box, QMessageBox::StandardButton which) {
    return box->button(which);
}

// A main window with a File menu, an edit box that has the focus, and a record of the keys
// that reach the window itself.
class MenuWindow : public QMainWindow {
public:
    // The ampersands are what the key tests rely on: Alt+F opens the menu, then N or O picks the
    // item.
    MenuWindow() {
        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        actNew = file->addAction(QStringLiteral("&New"));
        actOpen = file->addAction(QStringLiteral("&Open"));
        edit = new QLineEdit(this);
        setCentralWidget(edit);
        resize(400, 300);
    }
    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QLineEdit* edit = nullptr;
    // Key codes in order of arrival. A key that the edit box accepts never gets here.
    QList<int> keysSeen;

protected:
    // Qt offers a key to the focus widget first and passes it up to the parent when it is ignored.
    // The base class is not called, so the key ends its journey here.
    void keyPressEvent(QKeyEvent* e) override { keysSeen.append(e->key()); }
};

// A child window with menus of its own, which replace the main window's while it is active.
struct ChildMenus {
    QMenu* file = nullptr;
    QAction* actNew = nullptr;
    QAction* actBackup = nullptr;
};

// The menu bar holds one File menu at a time, either the window's own or the child's, depending on
// which sub-window is active. Both menus have an &File title and an &New item, so the same keys
// reach different actions.
class MdiWindow : public QMainWindow {
public:
    MdiWindow() {
        // The menu belongs to the window rather than to the menu bar, so clearing the bar takes it
        // off without destroying it and it can be put back later.
        ownFile = new QMenu(QStringLiteral("&File"), this);
        actNew = ownFile->addAction(QStringLiteral("&New"));
        area = new QMdiArea(this);
        setCentralWidget(area);
        auto* widget = new QWidget;
        // The child widget owns its menu, which lives as long as the widget even while the bar
        // does not show it.
        child.file = new QMenu(QStringLiteral("&File"), widget);
        child.actNew = child.file->addAction(QStringLiteral("&New"));
        child.actBackup = child.file->addAction(QStringLiteral("&Backup"));
        // Qt honours a menu item's shortcut while its menu hangs from a widget in the active
        // window, so Ctrl+B depends on the child's menu having been put into the bar.
        child.actBackup->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
        sub = area->addSubWindow(widget);
        // The signal carries null when no sub-window is active any more, and the window's own menu
        // then returns. Clearing first keeps the bar at a single entry, which the tests look up as
        // action 0.
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            menuBar()->clear();
            menuBar()->addMenu(w ? child.file : ownFile);
        });
        menuBar()->addMenu(ownFile);
        resize(500, 400);
    }
    // The base class destroys the child widgets after this body has run. A sub-window going away
    // then could still signal an activation, and the lambda would work on a window that is already
    // half destroyed.
    ~MdiWindow() override { area->disconnect(this); }
    QMenu* ownFile = nullptr;
    QAction* actNew = nullptr;
    QMdiArea* area = nullptr;
    QMdiSubWindow* sub = nullptr;
    ChildMenus child;
};

// Asking for activation is not enough, as the window system grants it later. False means that the
// window did not become active in time; focus and typed keys would then go astray, so callers
// check the result before they type.
bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Leaves a socket file behind as a crashed copy would: bound, never listened on, not removed.
bool makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // The copy is cut to the size of sun_path and always ends in a NUL. A path that is too long
    // would be bound under a shortened name, and the exists check at the end would then return
    // false.
    qstrncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path));
    // Binding is what creates the file. Without a call to listen a connection to it is refused,
    // and closing the descriptor does not remove the file, so exactly the leftover remains.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

// Id128 gives 32 hex digits without braces or dashes. A fresh name for each call keeps the guards
// of one test apart from those of another, from a parallel test run and from a running copy of the
// program.
QString uniqueName() {
    return QStringLiteral("callnest-guard-") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

// Test data columns store their values by meta type, and a QList<KeyStroke> column needs one for
// its element. The macro has to stand at global scope, hence its place after the unnamed
// namespace.
Q_DECLARE_METATYPE(KeyStroke)

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
    // is not a test itself: it fills the table for the slot of the same name, which then runs once
    // per row.
    void qtFilters_data();
    void qtFilters();
    void fileDialogSettings_data();
    void fileDialogSettings();
    void fileDialogAppendsDefaultExtension();
    void openFindsTheFileInAnotherCase_data();
    void openFindsTheFileInAnotherCase();
    void fileDialogOverwritePrompt_data();
    void fileDialogOverwritePrompt();
    void fileDialogCancel();
    void messageBox_data();
    void messageBox();
    void scriptedDialogs();

    void parseKeys_data();
    void parseKeys();
    void menuKeysRunAfterTheCallerReturns_data();
    void menuKeysRunAfterTheCallerReturns();
    void keysFollowTheActiveChildMenus();
    void ctrlBWaitedFor();
    void f1ReachesTheWindow();
    void laterWaitedKeysComeAfterEarlierOnes();

    void secondCopyRaisesTheFirst();
    void noCopyRunning();
    void staleSocketFileDoesNotBlock();
};

void TestPlatform::qtFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The pattern in the description is dropped and rebuilt from the pattern part, in lower and
    // upper case, because Qt's match may be case-sensitive. *.* becomes *, which also takes in
    // names without a dot.
    QTest::newRow("phone files") << PhoneFilter
                                 << QStringList{"Phone Files (*.svm *.SVM)", "All Files (*)"};
    QTest::newRow("no trailing bar") << "Pictures|*.bmp" << QStringList{"Pictures (*.bmp *.BMP)"};
    // Semicolons separate patterns in the input, blanks in the result. Each pattern is followed
    // directly by its upper-case twin.
    QTest::newRow("several patterns") << "Pictures (*.bmp;*.dib)|*.bmp;*.dib|"
                                      << QStringList{"Pictures (*.bmp *.BMP *.dib *.DIB)"};
    QTest::newRow("description without pattern") << "Phone Files|" << QStringList{};
    // The empty part still counts as the pattern of "Broken". If it were dropped before pairing,
    // "Broken" would be paired with "Text" and the valid filter behind it would be lost.
    QTest::newRow("empty pattern skipped")
        << "Broken||Text|*.txt|" << QStringList{"Text (*.txt *.TXT)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestPlatform::qtFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    // The leading colons are needed: inside the class the plain name means this test slot, which
    // hides the free function.
    QCOMPARE(::qtFilters(filter), expected);
}

void TestPlatform::fileDialogSettings_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("selectedFilter");
    QTest::newRow("Open") << 1 << 257 << 1 << "Phone Files (*.svm *.SVM)";
    QTest::newRow("Save As") << 2 << 6 << 1 << "Phone Files (*.svm *.SVM)";
    QTest::newRow("second filter") << 1 << 0 << 2 << "All Files (*)";
    // The index counts from 1 and the filter string has two pairs, so 7 points at nothing and the
    // first filter is selected.
    QTest::newRow("filter index out of range") << 2 << 0 << 7 << "Phone Files (*.svm *.SVM)";
}

void TestPlatform::fileDialogSettings() {
    QFETCH(int, action);
    QFETCH(int, flags);
    QFETCH(int, filterIndex);
    QFETCH(QString, selectedFilter);
    QTemporaryDir dir;
    FileDialogRequest request;
    request.action = action;
    request.title = action == 1 ? QStringLiteral("Open") : QStringLiteral("Save As");
    request.filter = PhoneFilter;
    request.filterIndex = filterIndex;
    request.defaultExt = QStringLiteral("SVM");
    request.flags = flags;
    request.directory = dir.path();
    QFileDialog dialog;
    // The dialog is configured but never run, so its settings can be read back directly and no
    // watch is needed.
    QtDialogs::configure(dialog, request);
    QCOMPARE(dialog.windowTitle(), request.title);
    QCOMPARE(dialog.acceptMode(), action == 1 ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The other tests reach into the dialog's child widgets, and those exist in Qt's own dialog
    // but not in one drawn by the desktop.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("SVM"));
    QCOMPARE(dialog.nameFilters(), ::qtFilters(PhoneFilter));
    QCOMPARE(dialog.selectedNameFilter(), selectedFilter);
    // The two settings are opposites: the request's flag asks for a question, Qt's option
    // suppresses it, hence the negation.
    QCOMPARE(dialog.testOption(QFileDialog::DontConfirmOverwrite),
             !(flags & FileDialogFlags::OverwritePrompt));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would give one folder two spellings.
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

void TestPlatform::fileDialogAppendsDefaultExtension() {
    QTemporaryDir dir;
    FileDialogRequest request;
    request.action = 2;
    request.title = QStringLiteral("Save As");
    request.filter = PhoneFilter;
    request.defaultExt = QStringLiteral("SVM");
    request.flags = 6;
    request.directory = dir.path();
    QObject steps;
    whenModal<QFileDialog>(&steps, [](QFileDialog* d) {
        // fileNameEdit is the object name that Qt's own file dialog gives its name field.
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("bank"));
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    QtDialogs dialogs;
    // The typed name has no extension, so the default one is added in the spelling of the request:
    // "bank" becomes "bank.SVM".
    QCOMPARE(dialogs.fileDialog(nullptr, request), dir.filePath(QStringLiteral("bank.SVM")));
}

void TestPlatform::openFindsTheFileInAnotherCase_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The name becomes "bank.SVM", which does not exist. One file differs from it in case alone,
    // so that file is returned.
    QTest::newRow("extension added, file in lower case") << QStringList{"bank.svm"} << "bank"
                                                         << "bank.svm";
    QTest::newRow("exact spelling wins") << QStringList{"bank.svm", "bank.SVM"} << "bank"
                                         << "bank.SVM";
    // With two candidates and no exact match the typed name comes back unchanged, rather than one
    // of the two files picked by chance.
    QTest::newRow("two other spellings: no guess")
        << QStringList{"bank.svm", "Bank.Svm"} << "BANK.SVM"
        << "BANK.SVM";
    QTest::newRow("no such file") << QStringList{} << "bank"
                                  << "bank.SVM";
}

void TestPlatform::openFindsTheFileInAnotherCase() {
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& name : files) {
        // Opening for writing creates an empty file. The row with bank.svm and bank.SVM needs a
        // file system that tells case apart, otherwise both names would mean one file.
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileDialogRequest request;
    request.action = 1;
    request.filter = PhoneFilter;
    request.defaultExt = QStringLiteral("SVM");
    request.flags = 257;
    request.directory = dir.path();
    QObject steps;
    whenModal<QFileDialog>(&steps, [typed](QFileDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        QMetaObject::invokeMethod(d, "accept");
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.fileDialog(nullptr, request), dir.filePath(expected));
}

void TestPlatform::fileDialogOverwritePrompt_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("asks");
    // The two rows differ by the bit worth 2 (6 against 4), and that bit alone decides whether the
    // question appears.
    QTest::newRow("Save As flags ask") << 6 << true;
    QTest::newRow("without the flag no question") << 4 << false;
}

void TestPlatform::fileDialogOverwritePrompt() {
    QFETCH(int, flags);
    QFETCH(bool, asks);
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("bank.svm")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    FileDialogRequest request;
    request.action = 2;
    request.filter = PhoneFilter;
    request.defaultExt = QStringLiteral("SVM");
    request.flags = flags;
    request.directory = dir.path();
    request.fileName = QStringLiteral("bank.svm");
    bool asked = false;
    QObject steps;
    whenModal<QFileDialog>(&steps, [&asked, &steps](QFileDialog* d) {
        // The second watch must be armed before accept is called, because accept does not return
        // until the overwrite question has been answered. In the row without a question it never
        // fires and ends with `steps`.
        whenModal<QMessageBox>(&steps, [&asked](QMessageBox* box) {
            asked = true;
            box->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(d, "accept");
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.fileDialog(nullptr, request), dir.filePath(QStringLiteral("bank.svm")));
    // The path is the same in both rows, so this flag is what tells them apart.
    QCOMPARE(asked, asks);
}

void TestPlatform::fileDialogCancel() {
    FileDialogRequest request;
    request.filter = PhoneFilter;
    request.fileName = QStringLiteral("preset.svm");
    QObject steps;
    // The request carries a file name, which must not come back as the result when the dialog is
    // cancelled.
    whenModal<QFileDialog>(&steps, [](QFileDialog* d) { d->reject(); });
    QtDialogs dialogs;
    QCOMPARE(dialogs.fileDialog(nullptr, request), QString());
}

void TestPlatform::messageBox_data() {
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, 0 for Escape
    QTest::addColumn<MsgAnswer>("answer");
    // A box with a lone Ok button has no Cancel, and Escape then counts as Ok.
    QTest::newRow("Ok, stop, Escape")
        << MsgButtons::Ok << MsgIcon::Stop << QMessageBox::Critical << 0 << MsgAnswer::Ok;
    QTest::newRow("Ok, information, Ok")
        << MsgButtons::Ok << MsgIcon::Information << QMessageBox::Information
        << int(QMessageBox::Ok) << MsgAnswer::Ok;
    QTest::newRow("Yes/No/Cancel, exclamation, Escape")
        << MsgButtons::YesNoCancel << MsgIcon::Exclamation << QMessageBox::Warning << 0
        << MsgAnswer::Cancel;
    QTest::newRow("Yes/No/Cancel, Yes")
        << MsgButtons::YesNoCancel << MsgIcon::Question << QMessageBox::Question
        << int(QMessageBox::Yes) << MsgAnswer::Yes;
    QTest::newRow("Yes/No/Cancel, No")
        << MsgButtons::YesNoCancel << MsgIcon::None << QMessageBox::NoIcon << int(QMessageBox::No)
        << MsgAnswer::No;
}

void TestPlatform::messageBox() {
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgIcon, icon);
    QFETCH(QMessageBox::Icon, qtIcon);
    QFETCH(int, press);
    QFETCH(MsgAnswer, answer);
    QMessageBox::StandardButtons shown;
    QString text;
    QString title;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QObject steps;
    // Capturing by reference works since messageBox blocks until the step has closed the box. The
    // properties are copied here because the test has no access to the box once the call has
    // returned.
    whenModal<QMessageBox>(&steps, [&](QMessageBox* box) {
        shown = box->standardButtons();
        text = box->text();
        title = box->windowTitle();
        shownIcon = box->icon();
        if (press)
            messageButton(box, QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.messageBox(nullptr, QStringLiteral("Save changes?"),
                                QStringLiteral("Call Nest"), buttons, icon),
             answer);
    QCOMPARE(text, QStringLiteral("Save changes?"));
    QCOMPARE(title, QStringLiteral("Call Nest"));
    QCOMPARE(shownIcon, qtIcon);
    QCOMPARE(shown, buttons == MsgButtons::Ok
                        ? QMessageBox::StandardButtons(QMessageBox::Ok)
                        : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void TestPlatform::scriptedDialogs() {
    ScriptedDialogs dialogs;
    // A queued answer is used first and is used up by one call. With the queue empty the default
    // answer applies if one was set, otherwise the answer that closing the box would give.
    dialogs.queueAnswer(MsgAnswer::No);
    QCOMPARE(dialogs.messageBox(nullptr, "a", "t", MsgButtons::YesNoCancel, MsgIcon::Exclamation),
             MsgAnswer::No);
    // Queue empty: what closing the box gives.
    QCOMPARE(dialogs.messageBox(nullptr, "b", "t", MsgButtons::YesNoCancel, MsgIcon::None), MsgAnswer::Cancel);
    QCOMPARE(dialogs.messageBox(nullptr, "c", "t", MsgButtons::Ok, MsgIcon::Stop), MsgAnswer::Ok);
    dialogs.setDefaultAnswer(MsgAnswer::Yes);
    QCOMPARE(dialogs.messageBox(nullptr, "d", "t", MsgButtons::YesNoCancel, MsgIcon::None), MsgAnswer::Yes);
    // Calls are recorded in order whether or not an answer was queued, so index 2 below is box "c"
    // with the stop icon.
    QCOMPARE(dialogs.messages().size(), 4);
    QCOMPARE(dialogs.messages()[0].text, QStringLiteral("a"));
    QCOMPARE(dialogs.messages()[0].buttons, MsgButtons::YesNoCancel);
    QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
    QCOMPARE(dialogs.messages()[2].icon, MsgIcon::Stop);

    dialogs.queueFile(QStringLiteral("/tmp/a.svm"));
    // A queued empty path plays a cancelled dialog. It still takes one place in the queue, after
    // the file queued before it.
    dialogs.queueFile(QString());
    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.flags = 257;
    QCOMPARE(dialogs.fileDialog(nullptr, request), QStringLiteral("/tmp/a.svm"));
    QCOMPARE(dialogs.fileDialog(nullptr, request), QString());
    QCOMPARE(dialogs.fileDialog(nullptr, request), QString()); // nothing queued: cancel
    QCOMPARE(dialogs.fileRequests().size(), 3);
    QCOMPARE(dialogs.fileRequests()[0].flags, 257);
}

void TestPlatform::parseKeys_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<KeyStroke>>("expected");
    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto none = Qt::KeyboardModifiers();
    // A modifier applies to the next key or group alone: % covers F, and N comes without Alt.
    QTest::newRow("Alt+F, N") << "%FN"
                              << QList<KeyStroke>{{Qt::Key_F, alt, "F"}, {Qt::Key_N, none, "N"}};
    QTest::newRow("Ctrl+B") << "^B" << QList<KeyStroke>{{Qt::Key_B, ctrl, "B"}};
    QTest::newRow("F1") << "{F1}" << QList<KeyStroke>{{Qt::Key_F1, none, ""}};
    // The brackets spread Shift over a and b, while c is outside. The text stays in lower case as
    // written, since Shift is reported in the modifiers.
    QTest::newRow("modifier over a group")
        << "+(ab)c"
        << QList<KeyStroke>{
               {Qt::Key_A, shift, "a"}, {Qt::Key_B, shift, "b"}, {Qt::Key_C, none, "c"}};
    // Braces make a notation character literal. In {}} the first closing brace is the character
    // itself and the second one ends the group.
    QTest::newRow("braced notation characters")
        << "{+}{}}{%}" << QList<KeyStroke>{{'+', none, "+"}, {'}', none, "}"}, {'%', none, "%"}};
    QTest::newRow("repeat count") << "{LEFT 2}~"
                                  << QList<KeyStroke>{{Qt::Key_Left, none, ""},
                                                      {Qt::Key_Left, none, ""},
                                                      {Qt::Key_Return, none, "\r"}};
    QTest::newRow("unknown name left out") << "{NOPE}x" << QList<KeyStroke>{{Qt::Key_X, none, "x"}};
    // Without a closing brace the opening one is an ordinary character, and the rest is read as
    // single keys: "{F1" gives {, F and 1, not the function key.
    QTest::newRow("unclosed brace")
        << "{F1"
        << QList<KeyStroke>{{'{', none, "{"}, {Qt::Key_F, none, "F"}, {Qt::Key_1, none, "1"}};
}

void TestPlatform::parseKeys() {
    QFETCH(QString, keys);
    QFETCH(QList<KeyStroke>, expected);
    const QList<KeyStroke> strokes = ::parseKeys(keys);
    // The sizes are compared first, because a failed comparison leaves the function and so keeps
    // the loop from reading past the end of the shorter list.
    QCOMPARE(strokes.size(), expected.size());
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        QCOMPARE(strokes[i].key, expected[i].key);
        QCOMPARE(strokes[i].modifiers, expected[i].modifiers);
        QCOMPARE(strokes[i].text, expected[i].text);
    }
}

void TestPlatform::menuKeysRunAfterTheCallerReturns_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("expectNew");
    QTest::newRow("File > New") << "%FN" << true;
    QTest::newRow("File > Open") << "%FO" << false;
}

void TestPlatform::menuKeysRunAfterTheCallerReturns() {
    QFETCH(QString, keys);
    QFETCH(bool, expectNew);
    MenuWindow window;
    QVERIFY(showActive(&window));
    // With the focus in the edit box, letters that the menu fails to take would show up as text
    // there, which the last check looks for.
    window.edit->setFocus();
    QSignalSpy newSpy(window.actNew, &QAction::triggered);
    QSignalSpy openSpy(window.actOpen, &QAction::triggered);
    QtKeyTyper typer;
    typer.typeKeys(keys, false);
    QCOMPARE(newSpy.size() + openSpy.size(), 0); // queued, not yet processed
    // The macro runs the event loop until the sum is 1. Adding both counters also shows that one
    // item was triggered and not two.
    QTRY_COMPARE(newSpy.size() + openSpy.size(), 1);
    QCOMPARE(newSpy.size(), expectNew ? 1 : 0);
    QVERIFY(!QApplication::activePopupWidget()); // the menu closed again
    QCOMPARE(window.edit->text(), QString());    // no letter ended up in the edit box
}

void TestPlatform::keysFollowTheActiveChildMenus() {
    MdiWindow window;
    QVERIFY(showActive(&window));
    window.sub->show();
    window.area->setActiveSubWindow(window.sub);
    // The menus change on the activation signal, so the test waits for the child's menu to be in
    // the bar. Keys typed earlier could still open the window's own menu.
    QTRY_COMPARE(window.menuBar()->actions().value(0), window.child.file->menuAction());
    QSignalSpy ownNew(window.actNew, &QAction::triggered);
    QSignalSpy childNew(window.child.actNew, &QAction::triggered);
    QtKeyTyper typer;
    typer.typeKeys(QStringLiteral("%FN"), false);
    QTRY_COMPARE(childNew.size(), 1);
    QCOMPARE(ownNew.size(), 0);
}

void TestPlatform::ctrlBWaitedFor() {
    MdiWindow window;
    QVERIFY(showActive(&window));
    window.sub->show();
    window.area->setActiveSubWindow(window.sub);
    QTRY_COMPARE(window.menuBar()->actions().value(0), window.child.file->menuAction());
    QSignalSpy backup(window.child.actBackup, &QAction::triggered);
    QtKeyTyper typer;
    // The second argument asks typeKeys to wait, so the check that follows needs no event loop of
    // its own.
    typer.typeKeys(QStringLiteral("^B"), true);
    QCOMPARE(backup.size(), 1); // processed before typeKeys returned
}

void TestPlatform::f1ReachesTheWindow() {
    MenuWindow window;
    QVERIFY(showActive(&window));
    window.edit->setFocus(); // the edit box does not take F1; it goes on to its window
    QtKeyTyper typer;
    typer.typeKeys(QStringLiteral("{F1}"), false);
    QVERIFY(window.keysSeen.isEmpty());
    // The whole list is compared, so a key delivered twice, or an extra one, fails as well.
    QTRY_COMPARE(window.keysSeen, QList<int>{Qt::Key_F1});
}

void TestPlatform::laterWaitedKeysComeAfterEarlierOnes() {
    MenuWindow window;
    QVERIFY(showActive(&window));
    window.edit->setFocus();
    QtKeyTyper typer;
    typer.typeKeys(QStringLiteral("ab"), false);
    // The waited call has to let the queued "ab" through before its own key. If it jumped the
    // queue, the edit box would hold "cab".
    typer.typeKeys(QStringLiteral("c"), true);
    QCOMPARE(window.edit->text(), QStringLiteral("abc"));
}

void TestPlatform::secondCopyRaisesTheFirst() {
    const QString name = uniqueName();
    LocalInstanceGuard first(name);
    QVERIFY(!first.anotherIsRunning());
    first.listen();
    QVERIFY(first.isListening());
    // The spy is attached before the second guard asks, as asking is what sends the request to
    // raise the first one.
    QSignalSpy raised(&first, &InstanceGuard::raiseRequested);
    LocalInstanceGuard second(name);
    QVERIFY(second.anotherIsRunning());
    // Both guards live in this thread, so the request is handled while wait runs the event loop,
    // for 5 seconds at most.
    QVERIFY(raised.wait(5000));
    QCOMPARE(raised.size(), 1);
    QVERIFY(LocalInstanceGuard::serverNameFor(QStringLiteral("Call Nest"))
                .startsWith(QStringLiteral("Call Nest")));
}

void TestPlatform::noCopyRunning() {
    // A fresh name has no socket file at all, unlike the leftover file of the next test. Both must
    // count as nobody running.
    LocalInstanceGuard guard(uniqueName());
    QVERIFY(!guard.anotherIsRunning());
}

void TestPlatform::staleSocketFileDoesNotBlock() {
    const QString name = uniqueName();
    LocalInstanceGuard guard(name);
    // The guard is created first because it knows which path belongs to the name. The leftover
    // file is then put exactly where listen will want its own socket.
    QVERIFY(makeStaleSocket(guard.socketPath()));
    QVERIFY(!guard.anotherIsRunning());
    guard.listen();
    QVERIFY(guard.isListening());
    QSignalSpy raised(&guard, &InstanceGuard::raiseRequested);
    // Listening could succeed on paper while the old file is still in the way. A later guard that
    // connects and gets its request through shows that the new socket is the one at that path.
    LocalInstanceGuard later(name);
    QVERIFY(later.anotherIsRunning());
    QVERIFY(raised.wait(5000));
}

// This main function creates a QApplication, which the windows, dialogs and menus need.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
