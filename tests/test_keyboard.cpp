// The program by keyboard alone: access keys that lead to one place each, the editor's Tab
// chain, moving between child windows, and the outline's own keys.
#include "test_editor_fixture.h"

#include "ui/dialer/calllogwindow.h"
#include "ui/dialer/phone.h"
#include "ui/dialer/timingdialog.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinecheck.h"
#include "ui/info/about.h"
#include "ui/info/helpwindow.h"
#include "ui/modem/commdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace editortest;

namespace {

// The access key of a caption ("Move &Down" is D), 0 for none.
QChar accessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

// Where one access key is used: what it is on and its caption.
struct KeyUse {
    QString where;
    QString caption;
};
using KeyUses = QMultiMap<QChar, KeyUse>;

QString collisions(const KeyUses& uses) {
    QStringList found;
    for (const QChar key : uses.uniqueKeys()) {
        const QList<KeyUse> same = uses.values(key);
        if (same.size() < 2) continue;
        QStringList names;
        for (const KeyUse& use : same)
            names << use.where + QStringLiteral(" \"") + use.caption + u'"';
        found << QStringLiteral("Alt+%1: %2").arg(key.toUpper(), names.join(QStringLiteral(", ")));
    }
    return found.join(u'\n');
}

void addUse(KeyUses& uses, const QString& where, const QString& caption) {
    const QChar key = accessKey(caption);
    if (!key.isNull()) uses.insert(key, {where, caption});
}

// The access keys of a window's own controls: buttons and check boxes, group boxes, and the
// labels that lead to a control. Controls of the windows inside it (a document area's
// children) are theirs, not its.
void addControls(KeyUses& uses, QWidget* window, const QList<QWidget*>& leaveOut = {}) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        bool inside = false;
        for (QWidget* other : leaveOut)
            inside = inside || other == w || other->isAncestorOf(w);
        if (inside) continue;
        const QString name = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            addUse(uses, name, button->text());
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            addUse(uses, name, box->title());
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            addUse(uses, name, label->text());
    }
}

// The labels that lead to a control but have no access key to take the user there.
QStringList labelsWithoutKey(QWidget* window) {
    QStringList found;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && accessKey(label->text()).isNull())
            found << label->buddy()->objectName() + QStringLiteral(" \"") + label->text() + u'"';
    return found;
}

// Every menu below the given ones, each once.
void collectMenus(QMenu* menu, QList<QMenu*>& menus) {
    if (!menu || menus.contains(menu)) return;
    menus << menu;
    for (QAction* item : menu->actions())
        collectMenus(item->menu(), menus);
}

// One window as the user meets it: its menu bar's menus, and what is inside it.
struct Window {
    QString name;
    QList<QMenu*> menus;
    KeyUses controls;
};

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void accessKeysLeadToOnePlace();
    void editorTabChain();
    void ctrlF6MovesBetweenChildWindows();
    void outlineKeys_data();
    void outlineKeys();
};

// Within a window (its controls and its menu bar's titles) and within each menu, an access key
// leads to one place: a key used twice makes the first one unreachable, or takes the user
// somewhere else than the underline says.
void TestKeyboard::accessKeysLeadToOnePlace() {
    EditorFixture f;
    fmCalNst* main = f.main();
    f.harness().writeFile(QStringLiteral("bank.svm"),
                          phoneFile({{0, "Balance", "1"}, {1, "Savings", "2"}}));
    f.dialogs().queueFile(f.harness().path(QStringLiteral("bank.svm")));
    main->NewDialerWindow();
    fmPhone* dialer = main->activeDialer();
    QVERIFY(dialer);
    fmService* editor = f.open({{0, "Balance", "1"}, {1, "Savings", "2"}});
    QVERIFY(editor);
    editor->ShowFindBar();

    QList<QWidget*> children;
    for (QMdiSubWindow* child : main->documentArea()->subWindowList())
        children << child;
    QList<Window> windows;
    auto childWindow = [&](const QString& name, ChildForm* child) {
        Window w{name, child->formMenus(), {}};
        for (QMenu* menu : w.menus)
            addUse(w.controls, QStringLiteral("menu"), menu->title());
        // Its context menus too.
        w.menus << child->findChildren<QMenu*>();
        addControls(w.controls, child);
        // The frame's own controls share its window with the child.
        addControls(w.controls, main, children);
        windows << w;
    };
    {
        Window w{QStringLiteral("main window"),
                 {testsupport::frameMenu(main, QStringLiteral("&File")),
                  testsupport::frameMenu(main, QStringLiteral("&Options")),
                  testsupport::frameMenu(main, QStringLiteral("&Modem")),
                  testsupport::frameMenu(main, QStringLiteral("&Help"))},
                 {}};
        for (QMenu* menu : w.menus)
            addUse(w.controls, QStringLiteral("menu"), menu->title());
        addControls(w.controls, main, children);
        windows << w;
    }
    childWindow(QStringLiteral("dialer"), dialer);
    childWindow(QStringLiteral("editor"), editor);

    // The dialogs and the windows of their own.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    auto dialog = [&](const QString& name, QWidget* box) {
        dialogs.emplace_back(box);
        Window w{name, {}, {}};
        addControls(w.controls, box);
        for (QMenuBar* bar : box->findChildren<QMenuBar*>())
            for (QAction* item : bar->actions())
                if (item->menu()) w.menus << item->menu();
        windows << w;
    };
    auto* setup = new fmCommSettings(main);
    setup->Form_Load();
    dialog(QStringLiteral("modem setup"), setup);
    dialog(QStringLiteral("timing"),
           new fmTiming(QStringLiteral("Bank"), QStringLiteral("bank.svm"), ServiceTiming(), main));
    QTemporaryDir logFolder;
    dialog(QStringLiteral("call log"),
           new fmCallLog(CallLog(logFolder.filePath(QStringLiteral("calls.log"))), main));
    dialog(QStringLiteral("about"), new fmAbout(main));
    dialog(QStringLiteral("support"), new fmSupport(main));
    dialog(QStringLiteral("help"), new HelpWindow(main));
    dialog(QStringLiteral("check outline"), new OutlineCheckDialog(editor));
    dialog(QStringLiteral("button picker"), new fmButtons(editor));

    QStringList faults;
    // A label names the box beside it; its key is the way there.
    for (QWidget* window : {static_cast<QWidget*>(main), static_cast<QWidget*>(dialer),
                            static_cast<QWidget*>(editor)})
        if (const QStringList found = labelsWithoutKey(window); !found.isEmpty())
            faults << QStringLiteral("labels without a key: ") + found.join(QStringLiteral(", "));
    for (const auto& box : dialogs)
        if (const QStringList found = labelsWithoutKey(box.get()); !found.isEmpty())
            faults << QStringLiteral("labels without a key: ") + found.join(QStringLiteral(", "));
    for (const Window& w : std::as_const(windows)) {
        if (const QString found = collisions(w.controls); !found.isEmpty())
            faults << w.name + QStringLiteral(":\n") + found;
        QList<QMenu*> menus;
        for (QMenu* menu : w.menus)
            collectMenus(menu, menus);
        for (QMenu* menu : std::as_const(menus)) {
            KeyUses items;
            for (QAction* item : menu->actions())
                if (!item->isSeparator()) addUse(items, QStringLiteral("item"), item->text());
            if (const QString found = collisions(items); !found.isEmpty())
                faults << w.name + QStringLiteral(", menu ") + menu->title() +
                              QStringLiteral(":\n") + found;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The editor's controls in the order the design gives them tab stops, then round to the first;
// Shift+Tab goes the same way back.
void TestKeyboard::editorTabChain() {
    EditorFixture f;
    fmService* editor = f.open({{0, "Balance", "1"}, {1, "Savings", "2"}});
    QVERIFY(editor);
    f.main()->activateWindow();
    QTRY_VERIFY(f.main()->isActiveWindow());
    const QList<QWidget*> order = {editor->controls().txService,     editor->controls().txNumber,
                                   editor->controls().txDescription, editor->controls().txCommand,
                                   editor->controls().ckHangUp,      editor->controls().ckBackup,
                                   editor->controls().ckUsePrefix,   editor->controls().btInsert,
                                   editor->controls().btDelete,      editor->controls().lsPrimary,
                                   editor->controls().btCancel,      editor->controls().btUpdate,
                                   editor->controls().txService};
    auto name = [](const QWidget* w) { return w ? w->objectName() : QStringLiteral("nothing"); };
    editor->controls().txService->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editor->controls().txService);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == order[i],
                 qPrintable(QStringLiteral("Tab after %1: %2, not %3")
                                .arg(name(order[i - 1]), name(QApplication::focusWidget()),
                                     name(order[i]))));
    }
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(QApplication::focusWidget() == order[i],
                 qPrintable(QStringLiteral("Shift+Tab after %1: %2, not %3")
                                .arg(name(order[i + 1]), name(QApplication::focusWidget()),
                                     name(order[i]))));
    }
}

// Ctrl+F6 goes to the next child window and round, as Ctrl+Tab does; Ctrl+Shift+F6 goes
// back. The key works wherever the focus is in the child, a text box too.
void TestKeyboard::ctrlF6MovesBetweenChildWindows() {
    EditorFixture f;
    fmCalNst* main = f.main();
    f.harness().writeFile(QStringLiteral("bank.svm"), phoneFile({{0, "Balance", "1"}}));
    for (int i = 0; i < 2; ++i) {
        f.dialogs().queueFile(f.harness().path(QStringLiteral("bank.svm")));
        main->NewDialerWindow();
    }
    fmService* editor = f.open({{0, "Balance", "1"}});
    QVERIFY(editor);
    main->activateWindow();
    QTRY_VERIFY(main->isActiveWindow());
    const QList<QMdiSubWindow*> children = main->documentArea()->subWindowList();
    QVERIFY(children.size() >= 3);
    editor->controls().txService->setFocus();
    QMdiSubWindow* start = main->documentArea()->activeSubWindow();
    QCOMPARE(start, editor);
    const qsizetype at = children.indexOf(start);

    QList<QMdiSubWindow*> forward;
    for (qsizetype i = 1; i <= children.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_F6, Qt::ControlModifier);
        forward << main->documentArea()->activeSubWindow();
        QCOMPARE(forward.last(), children[(at + i) % children.size()]);
    }
    QCOMPARE(forward.last(), start); // round to where it began
    for (qsizetype i = 1; i <= children.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(main->documentArea()->activeSubWindow(),
                 children[(at - i + 2 * children.size()) % children.size()]);
    }
    QCOMPARE(main->documentArea()->activeSubWindow(), start);
}

void TestKeyboard::outlineKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inOutline"); // pressed in the outline, or in a text box
    QTest::addColumn<QStringList>("after");
    const QStringList all = {"Balance|1", "  Savings|2", "  Checking|3"};
    QTest::newRow("Delete in the outline")
        << int(Qt::Key_Delete) << true << QStringList{"Balance|1", "  Checking|3"};
    QTest::newRow("Delete in a text box") << int(Qt::Key_Delete) << false << all;
    QTest::newRow("F2 in the outline") << int(Qt::Key_F2) << true << all;
}

// Delete in the outline deletes the selected line as the Delete button does, as one undo step;
// in a text box it stays the box's own key. F2 starts editing the line: its description, all
// of it selected.
void TestKeyboard::outlineKeys() {
    QFETCH(int, key);
    QFETCH(bool, inOutline);
    QFETCH(QStringList, after);
    EditorFixture f;
    fmService* editor = f.openOutline({"Balance|1", "  Savings|2", "  Checking|3"});
    QVERIFY(editor);
    f.main()->activateWindow();
    QTRY_VERIFY(f.main()->isActiveWindow());
    editor->selectLine(1);
    QWidget* target = inOutline ? static_cast<QWidget*>(editor->controls().lsPrimary)
                                : editor->controls().txNumber;
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    if (!inOutline)
        editor->controls().txNumber->setCursorPosition(editor->controls().txNumber->text().size());
    const QStringList before = outline(editor);
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(outline(editor), after);
    if (key == Qt::Key_F2) {
        QVERIFY(editor->controls().txDescription->hasFocus());
        QCOMPARE(editor->controls().txDescription->selectedText(), QStringLiteral("Savings"));
    } else if (after != before) {
        QCOMPARE(editor->controls().lsPrimary->currentRow(), 1);
        QVERIFY(editor->document()->isModified());
        editor->document()->undoStack()->undo();
        QCOMPARE(outline(editor), before);
    } else {
        QVERIFY(!editor->document()->isModified());
    }
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
