// The service editor window: loading new and existing files, the save prompt and its answers,
// Save, Save As, Open, Exit, File > New, failed saves, shortcuts and help contexts.
#include "support/manualclock.h"
#include "support/recordinghelpviewer.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "test_editor_fixture.h"
#include "ui/app/mainwindow.h"
#include "ui/desktop/dialogs.h"
#include "ui/dialer/phone.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/service.h"
#include "ui/info/helpwindow.h"
#include "ui/shell/imagecontrol.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// One phone file as it stands on disk: a header line of four fields, then one line per entry. An
// entry starts with its level, description and command; the next two fields are the back-up and
// hang-up marks, so Balance with 0,1 shows ckHangUp ticked and Between accounts with 1,0 shows
// ckBackup ticked. Several tests compare saved files with these bytes exactly, so the CRLF line
// ends count.
const QByteArray BankFile = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n"
                            "0,\"Balance\",\"1\",0,1,3,0\r\n"
                            "0,\"Transfers\",\"2\",0,0,4,1\r\n"
                            "1,\"Between accounts\",\"21\",1,0,5,0\r\n";

// Reads the raw bytes without the Text flag, so CRLF stays visible to the comparisons. A file that
// can't be opened gives an empty array, the same as an empty file; a check that some text is
// absent would therefore pass for a missing file too.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the outline as the list draws it, one string per row: description, a tab, then the
// command, with " . " in front for a level-1 entry. Comparing these strings checks order,
// indentation and text in one step.
QStringList lines(const fmService* editor) {
    QStringList texts;
    for (int row = 0; row < editor->controls().lsPrimary->count(); ++row)
        texts << editor->controls().lsPrimary->lineText(row);
    return texts;
}

// Counts through the QPointers, which turn null when their dialer is destroyed, so entries for
// dialers already gone add nothing to the count.
int liveDialers(const fmCalNst* main) {
    int n = 0;
    for (const QPointer<fmPhone>& dialer : main->dialerWindows())
        n += dialer ? 1 : 0;
    return n;
}

// The shared fixture, opening the bank file unless told otherwise.
class EditorFixture : public editortest::EditorFixture {
public:
    fmService* open(const QString& name, const QByteArray& bytes = BankFile) {
        return openBytes(name, bytes);
    }
};

// The expected prompt, character for character, with its line break in the order \n\r. The caption
// is the file's name, or "Services" while the editor holds a new file.
QString savePrompt(const QString& caption) {
    return "The text in [" + caption + "] has changed.\n\rDo you want to save the changes?";
}

} // namespace

// Qt Test runs the private slots as test functions. Each test builds its own fixture, so nothing
// one test writes or queues reaches the next. The fixture's scripted dialogs take their answers
// from a queue, which has to be filled before the action that opens the dialog.
class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void newFileStartsEmpty();
    void fileWithEntriesShowsFirst();
    void fileWithoutEntriesHidesEntryArea();
    void missingFileOpensEmpty();
    void editsGoIntoTheSelectedEntry();
    void changeTracking();
    // Qt Test pairs this with closePromptAnswers by the _data suffix and runs that test once for
    // each row added here.
    void closePromptAnswers_data();
    void closePromptAnswers();
    void yesOnNewFileThenCancelledSaveAsKeepsTheWindow();
    void saveAsKeepsOldNameAndOpensDialer();
    void fileSaveWritesBadOutlineOkRefuses();
    void noThenCancelledOpenKeepsOutline();
    void openReplacesFile();
    void exitLosesChangesWithoutPrompt();
    void fileNewAsksAndCancelKeepsEditor();
    void cancelledPromptCancelsMainWindowClose();
    void failedSaveAsKeepsChanges();
    void failedSaveIntoReadOnlyFolder();
    void failedOpenKeepsTheOutlineWhole();
    void failedOpenKeepsWhatTheWindowShowed_data();
    void failedOpenKeepsWhatTheWindowShowed();
    void unstorableCharactersAskFirst_data();
    void unstorableCharactersAskFirst();
    void saveAfterSaveAsInAnotherFolderWritesTheOldFile();
    void stripIsTheFilesOwn();
    void secretMarkSurvivesEditing();
    void exactFileKeepsItsLines();
    void inexactFileIsReadWhole();
    void activationHidesDialerToolbar();
    void shortcutsActOnlyInTheEditor();
    void helpContexts();
};

void TestEditor::newFileStartsEmpty() {
    EditorFixture f;
    fmService* editor = f.openName(QStringLiteral("New"));
    QCOMPARE(f.main()->serviceEditor(), editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services"));
    QCOMPARE(editor->controls().lsPrimary->count(), 0);
    // isHidden asks for the widget's own hidden state, so the answer doesn't depend on whether the
    // windows around it are on screen.
    QVERIFY(editor->controls().txDescription->isHidden() &&
            editor->controls().imgButton->isHidden());
    // The boxes start with default texts even though this one and the bitmap index are hidden. The
    // box says filename.txt while the header's own FileName is "New", so the two must not be taken
    // for the same value.
    QCOMPARE(editor->controls().txFileName->text(), QStringLiteral("filename.txt"));
    QCOMPARE(editor->controls().txAlphaConv->text(), QStringLiteral("standard.abc"));
    QCOMPARE(editor->controls().txButton->text(), QStringLiteral("buttons.bmp"));
    QCOMPARE(editor->controls().txBmpIndex->text(), QStringLiteral("0"));
    QVERIFY(editor->controls().txFileName->isHidden() && editor->controls().txBmpIndex->isHidden());
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(editor->document()->header().FileName, QStringLiteral("New"));
    // Save on a new file asks for a name; cancelling it writes nothing.
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QCOMPARE(f.dialogs().fileRequests().size(), 1);
    // Action 2 is the request for a name to save under; the Open item makes its request with
    // action 1.
    QCOMPARE(f.dialogs().fileRequests()[0].action, 2);
    QVERIFY(QDir(f.harness().dir()).entryList({"*.svm"}).isEmpty());
}

void TestEditor::fileWithEntriesShowsFirst() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services \u2014 bank.svm"));
    QCOMPARE(editor->controls().txFileName->text(), QStringLiteral("bank.svm"));
    QCOMPARE(editor->controls().txService->text(), QStringLiteral("Bank"));
    QCOMPARE(editor->controls().txNumber->text(), QStringLiteral("5551234"));
    QCOMPARE(editor->document()->entryCount(), 3);
    // The third entry has level 1 in the file, which the list shows as one " . " before the
    // description.
    QCOMPARE(lines(editor), (QStringList{"Balance\t1", "Transfers\t2", " . Between accounts\t21"}));
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
    QVERIFY(!editor->controls().txDescription->isHidden());
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Balance"));
    QCOMPARE(editor->controls().txCommand->text(), QStringLiteral("1"));
    QVERIFY(editor->controls().ckHangUp->isChecked() && !editor->controls().ckBackup->isChecked());
    QVERIFY(!editor->document()->isModified());
    for (const ImageControl* arrow : editor->controls().picOrg)
        QVERIFY(!arrow->picture().isNull());
    // Another line shows its own marks.
    editor->controls().lsPrimary->setCurrentRow(2);
    // Straight after loading, row and entry number agree, so row 2 gives entry 2.
    QCOMPARE(editor->currentEntry(), 2);
    QVERIFY(editor->controls().ckBackup->isChecked() && !editor->controls().ckHangUp->isChecked());
    QVERIFY(!editor->controls().ckUsePrefix->isChecked());
    // Moving the selection refills the boxes from another entry. That must not count as an edit,
    // or just looking through a file would bring up the save prompt on closing.
    QVERIFY(!editor->document()->isModified());
}

// A header with no entry lines is still a valid file: its header fields are shown, while the entry
// boxes stay hidden and Promote is disabled, as there is no entry for them to act on.
void TestEditor::fileWithoutEntriesHidesEntryArea() {
    EditorFixture f;
    fmService* editor =
        f.open(QStringLiteral("empty.svm"), "\"Weather\",\"555\",\"standard.abc\",\"b.bmp\"\r\n");
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services \u2014 empty.svm"));
    QCOMPARE(editor->controls().txService->text(), QStringLiteral("Weather"));
    QCOMPARE(editor->controls().txButton->text(), QStringLiteral("b.bmp"));
    QCOMPARE(editor->controls().lsPrimary->count(), 0);
    QVERIFY(editor->controls().txDescription->isHidden());
    QVERIFY(!editor->controls().mnuPromote->isEnabled());
}

void TestEditor::missingFileOpensEmpty() {
    EditorFixture f;
    // Drops what was recorded while the fixture was set up, so that the comparison below sees just
    // the messages of this open.
    f.dialogs().clearRecords();
    // Sets the name first, because openServiceEditor takes no argument and opens what the main
    // window holds as its file to open.
    f.main()->setFileToOpen(QStringLiteral("absent.svm"));
    fmService* editor = f.main()->openServiceEditor();
    QCOMPARE(f.messages(), QStringList{"No Callnest files exist in the current directory"});
    QCOMPARE(editor->controls().lsPrimary->count(), 0);
    QVERIFY(editor->controls().txDescription->isHidden());
    // Nothing was read, so a save asks for a name rather than writing to the absent file.
    f.dialogs().clearRecords();
    editor->Save();
    QCOMPARE(f.dialogs().fileRequests().size(), 1);
}

void TestEditor::editsGoIntoTheSelectedEntry() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->controls().lsPrimary->setCurrentRow(1);
    editor->controls().txCommand->setFocus();
    // Selects the old command so that the keys replace it; without this the entry would not end up
    // as exactly "29#".
    editor->controls().txCommand->selectAll();
    // Goes through real key events. The list line and the entry in the document are both checked
    // below, as typing has to reach the two together.
    QTest::keyClicks(editor->controls().txCommand, "29#");
    QTest::mouseClick(editor->controls().ckHangUp, Qt::LeftButton);
    QCOMPARE(lines(editor)[1], QStringLiteral("Transfers\t29#"));
    QCOMPARE(editor->document()->entryAt(1)->Command, QStringLiteral("29#"));
    QCOMPARE(editor->document()->entryAt(1)->HangUp, qint16(1));
    // The neighbouring entry keeps its command, which shows that the edit went to the selected
    // entry and not to the first one.
    QCOMPARE(editor->document()->entryAt(0)->Command, QStringLiteral("1"));
    // Header boxes work without regard to the selected line: this text goes to the document's
    // header, not to an entry.
    editor->controls().txService->setText(QStringLiteral("My Bank"));
    QCOMPARE(editor->document()->header().Service, QStringLiteral("My Bank"));
    // A double click makes the description ready to be typed over.
    const QRect line = editor->controls().lsPrimary->lineRect(0);
    // The events of a real double click: the second press comes before the double click.
    QWidget* viewport = editor->controls().lsPrimary->viewport();
    // Mouse events of a scrolling list arrive at its viewport, and the line's rectangle is used in
    // the same coordinates.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, line.center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, line.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, line.center());
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 0);
    QVERIFY(editor->controls().txDescription->hasFocus());
    // The whole description is selected, so the next key typed replaces it.
    QCOMPARE(editor->controls().txDescription->selectedText(), QStringLiteral("Balance"));
}

// The modified mark follows what the user does in a control, not the text that ends up in it. The
// steps go from a text set in code and a cursor key, which leave the mark off, to a deleting key
// and a focus change, which set it.
void TestEditor::changeTracking() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->controls().lsPrimary->setCurrentRow(2);
    editor->controls().txDescription->setText(QStringLiteral("set by the program"));
    QVERIFY(!editor->document()->isModified());
    // The End key moves the cursor and changes no text, so the document has to stay unmodified.
    QTest::keyClick(editor->controls().txNumber, Qt::Key_End);
    QVERIFY(!editor->document()->isModified());
    QTest::keyClick(editor->controls().txNumber, Qt::Key_Backspace);
    QVERIFY(editor->document()->isModified());
    // Clears the mark left by the Backspace, so that the next check can only be met by the focus
    // change.
    editor->document()->setModified(false);
    // Giving this check box the focus is enough to mark the document, even though its tick hasn't
    // changed. Code that moves the focus here therefore makes a save prompt appear on closing.
    editor->controls().ckUsePrefix->setFocus();
    QVERIFY(editor->document()->isModified());
}

void TestEditor::closePromptAnswers_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes") << true << int(MsgAnswer::Yes) << true << true;
    QTest::newRow("no") << true << int(MsgAnswer::No) << true << false;
    QTest::newRow("cancel") << true << int(MsgAnswer::Cancel) << false << false;
    // Answer 0 stands for no answer queued, since this row expects no prompt at all.
    QTest::newRow("unchanged") << false << 0 << true << false;
}

void TestEditor::closePromptAnswers() {
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    EditorFixture f;
    // The window may be destroyed by its own close. The QPointer turns null then, which is both
    // what the test checks and what keeps it from using a dead pointer.
    QPointer<fmService> editor = f.open(QStringLiteral("bank.svm"));
    // Removes Balance, the entry selected after loading, so a saved file can be told from the old
    // one by that word being gone.
    editor->Delete();
    // Overrides the mark that Delete may have left. In the "unchanged" row the outline differs
    // from the file and still nothing is asked: the prompt depends on the mark, not on a
    // comparison with the disk.
    editor->document()->setModified(changed);
    // Has to be queued before the click, because the prompt opens and is answered while the click
    // is being handled.
    if (answer) f.dialogs().queueAnswer(MsgAnswer(answer));
    QTest::mouseClick(editor->controls().btCancel, Qt::LeftButton);
    QCOMPARE(f.dialogs().messages().size(), changed ? 1 : 0);
    if (changed) {
        const MessageBoxRequest& box = f.dialogs().messages()[0];
        QCOMPARE(box.text, savePrompt(QStringLiteral("bank.svm")));
        QCOMPARE(box.title, QStringLiteral("bank.svm"));
        QCOMPARE(box.buttons, MsgButtons::YesNoCancel);
        QCOMPARE(box.icon, MsgIcon::Exclamation);
    }
    // Deletion put off with deleteLater waits for the event loop, which isn't running here.
    // Sending those events by hand lets the window go before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(editor.isNull(), closed);
    QCOMPARE(f.main()->serviceEditor() == nullptr, closed);
    const QByteArray onDisk = readFile(f.harness().path(QStringLiteral("bank.svm")));
    QCOMPARE(onDisk != BankFile, saved);
    if (saved) QVERIFY(!onDisk.contains("Balance"));
}

// The work of a new file is never lost to a Save As that was cancelled: the close, OK and
// the main window's close are all cancelled with it.
void TestEditor::yesOnNewFileThenCancelledSaveAsKeepsTheWindow() {
    EditorFixture f;
    QPointer<fmService> editor = f.openName(QStringLiteral("New"));
    editor->Insert();
    // Answers the save prompt only. No file is queued, so the Save As dialog that follows on a
    // file without a name ends as cancelled.
    f.dialogs().queueAnswer(MsgAnswer::Yes);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Close"))->trigger();
    QCOMPARE(f.dialogs().messages().size(), 1);
    // A new file has no name to show, so the prompt uses the window's title as its caption.
    QCOMPARE(f.dialogs().messages()[0].text, savePrompt(QStringLiteral("Services")));
    QCOMPARE(f.dialogs().fileRequests().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor);
    QCOMPARE(f.main()->serviceEditor(), editor.data());
    // An inserted entry starts as "New Command" with an empty command, which leaves the tab at the
    // end of the line.
    QCOMPARE(lines(editor), QStringList{"New Command\t"});
    QVERIFY(editor->document()->isModified());

    // OK asks for the name once and, cancelled, stays without asking to save again.
    f.dialogs().clearRecords();
    QTest::mouseClick(editor->controls().btUpdate, Qt::LeftButton);
    QCOMPARE(f.dialogs().fileRequests().size(), 1);
    QVERIFY(f.dialogs().messages().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor);

    f.dialogs().queueAnswer(MsgAnswer::Yes);
    // close() returns false when the close was refused. The editor's cancelled Save As has to
    // travel up this far, or the whole program would close over unsaved work.
    QVERIFY(!f.main()->close());
    QVERIFY(editor && f.main()->isVisible());
    QVERIFY(QDir(f.harness().dir()).entryList({"*.svm"}).isEmpty());
}

// Save As writes a copy and opens a dialer, but the editor goes on holding the file it had. Title,
// file name box and header keep bank.svm, while the main window's file to open becomes the copy.
void TestEditor::saveAsKeepsOldNameAndOpensDialer() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->controls().lsPrimary->setCurrentRow(0);
    // Row 0 moves down, giving Transfers, Balance, Between accounts. Removing row 2 then leaves
    // Transfers and Balance, which is the order expected in the copy.
    editor->controls().mnuMoveDown->trigger();
    editor->selectLine(2);
    editor->Delete();
    // Counted beforehand, as the fixture may already have dialers open; the check is on one more,
    // not on a fixed number.
    const int dialersBefore = liveDialers(f.main());
    const QString copy = f.harness().path(QStringLiteral("copy.svm"));
    f.dialogs().queueFile(copy);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("Save &As"))->trigger();
    // Written in line order; the deleted entry is left out.
    QCOMPARE(readFile(copy), QByteArray("\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n"
                                        "0,\"Transfers\",\"2\",0,0,4,1\r\n"
                                        "0,\"Balance\",\"1\",0,1,3,0\r\n"));
    // The copy holds every change, so the mark is cleared although bank.svm itself has not been
    // written yet.
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services \u2014 bank.svm"));
    QCOMPARE(editor->controls().txFileName->text(), QStringLiteral("bank.svm"));
    QCOMPARE(editor->document()->header().FileName, QStringLiteral("bank.svm"));
    QCOMPARE(liveDialers(f.main()), dialersBefore + 1);
    QCOMPARE(f.main()->fileToOpen(), copy);
    // A later Save goes to the old name again.
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bank.svm"))), BankFile);
    // Gives the two files different numbers: after the Save, bank.svm has to start with 5550000
    // and the copy has to keep 5551234.
    editor->controls().txNumber->setText(QStringLiteral("5550000"));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QVERIFY(
        readFile(f.harness().path(QStringLiteral("bank.svm"))).startsWith("\"Bank\",\"5550000\""));
    QVERIFY(readFile(copy).startsWith("\"Bank\",\"5551234\""));
}

// File > Save writes the outline whatever its levels are, while OK checks them first and refuses
// to write one that jumps more than one level.
void TestEditor::fileSaveWritesBadOutlineOkRefuses() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->selectLine(2);
    editor->controls().mnuDemote->trigger(); // level 2 below a level-0 line
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QVERIFY(f.messages().isEmpty());
    QVERIFY(readFile(f.harness().path(QStringLiteral("bank.svm"))).contains("2,\"Between"));
    QVERIFY(!editor->document()->isModified());
    // Moves away from the faulty line, so that finding row 2 selected afterwards shows that the
    // check itself went there.
    editor->selectLine(0);
    // A change that is not on disk yet: if the refused OK had written anyway, the file would
    // contain "9".
    editor->controls().txCommand->setText(QStringLiteral("9"));
    QTest::mouseClick(editor->controls().btUpdate, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{"Between accounts - Command is indented too far"});
    QCOMPARE(editor->controls().lsPrimary->currentRow(), 2);
    QVERIFY(f.main()->serviceEditor());
    QVERIFY(!readFile(f.harness().path(QStringLiteral("bank.svm"))).contains("\"9\""));
}

void TestEditor::noThenCancelledOpenKeepsOutline() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->Insert();
    // The outline with the inserted entry. It has to be still there after No and a cancelled file
    // dialog, since only a file actually read replaces it.
    const QStringList edited = lines(editor);
    f.dialogs().queueAnswer(MsgAnswer::No);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QCOMPARE(f.messages(), QStringList{savePrompt(QStringLiteral("bank.svm"))});
    QCOMPARE(f.dialogs().fileRequests().size(), 1);
    QCOMPARE(f.dialogs().fileRequests()[0].action, 1);
    QCOMPARE(lines(editor), edited);
    // Answering No clears the mark at once, before a file is chosen. The edited outline stays on
    // screen, but closing now would not ask about it again.
    QVERIFY(!editor->document()->isModified());
    // Cancel on the prompt does not even ask for a file.
    editor->document()->setModified(true);
    f.dialogs().queueAnswer(MsgAnswer::Cancel);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    // Still the one request from before, as the records were not cleared in between.
    QCOMPARE(f.dialogs().fileRequests().size(), 1);
    QVERIFY(editor->document()->isModified());
}

void TestEditor::openReplacesFile() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    f.harness().writeFile(QStringLiteral("weather.svm"),
                          "\"Weather\",\"555\",\"standard.abc\",\"buttons.bmp\"\r\n"
                          "0,\"Today\",\"1\",0,0,0,0\r\n");
    // Changes bank.svm before the Open, which gives the prompt a reason to appear and lets the
    // later check see that the Yes was carried out.
    editor->Delete();
    // The answers are used in this order: Yes writes bank.svm first, and only then does the file
    // dialog choose what takes its place.
    f.dialogs().queueAnswer(MsgAnswer::Yes);
    f.dialogs().queueFile(QStringLiteral("weather.svm"));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QVERIFY(!readFile(f.harness().path(QStringLiteral("bank.svm"))).contains("Balance"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services \u2014 weather.svm"));
    QCOMPARE(lines(editor), QStringList{"Today\t1"});
    QCOMPARE(editor->controls().txService->text(), QStringLiteral("Weather"));
    QVERIFY(!editor->document()->isModified());
}

// Exit ends the program without the question that Close asks: the deleted entry is not written and
// the file keeps its old bytes.
void TestEditor::exitLosesChangesWithoutPrompt() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->Delete();
    // The spy has to exist before the item is triggered, because it records only signals sent
    // after it was connected.
    QSignalSpy ended(f.main(), &fmCalNst::ended);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("E&xit"))->trigger();
    QCOMPARE(ended.size(), 1);
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bank.svm"))), BankFile);
}

void TestEditor::fileNewAsksAndCancelKeepsEditor() {
    EditorFixture f;
    QPointer<fmService> editor = f.open(QStringLiteral("bank.svm"));
    editor->Delete();
    const QStringList edited = lines(editor);
    // The dialer is in front; File > New brings the kept editor back to it.
    f.main()->documentArea()->setActiveSubWindow(f.main()->dialerWindows()[0]);
    f.dialogs().queueAnswer(MsgAnswer::Cancel);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&New"))->trigger();
    QCOMPARE(f.messages(), QStringList{savePrompt(QStringLiteral("bank.svm"))});
    QCOMPARE(f.main()->serviceEditor(), editor.data());
    QCOMPARE(f.main()->documentArea()->activeSubWindow(), editor.data());
    QCOMPARE(lines(editor), edited);
    QVERIFY(editor->document()->isModified());
    // The file to open is already "New" although the prompt was cancelled. After a cancel this
    // name and the file in the kept editor differ.
    QCOMPARE(f.main()->fileToOpen(), QStringLiteral("New"));
    // Answering No replaces it with an editor on a new file.
    f.dialogs().queueAnswer(MsgAnswer::No);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&New"))->trigger();
    // The old editor is destroyed by a deferred deletion; until that is sent, the pointer below
    // would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor.isNull());
    QVERIFY(f.main()->serviceEditor());
    // The window found now is another object than the one opened first, and its plain title shows
    // that it holds a new file.
    QCOMPARE(f.main()->serviceEditor()->windowTitle(), QStringLiteral("Services"));
    QCOMPARE(f.main()->serviceEditor()->controls().lsPrimary->count(), 0);
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bank.svm"))), BankFile);
}

void TestEditor::cancelledPromptCancelsMainWindowClose() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->Insert();
    f.dialogs().queueAnswer(MsgAnswer::Cancel);
    QVERIFY(!f.main()->close());
    QVERIFY(f.main()->isVisible());
    QVERIFY(f.main()->serviceEditor());
    // A refused close must not have taken the dialers down before the editor was asked.
    QVERIFY(liveDialers(f.main()) > 0);
    // Connected after the refused close, so the count at the end covers the second close alone.
    QSignalSpy ended(f.main(), &fmCalNst::ended);
    f.dialogs().queueAnswer(MsgAnswer::No);
    QVERIFY(f.main()->close());
    // The program ends once, when the line has let go after the second close.
    testsupport::settle(f.main());
    QCOMPARE(ended.count(), 1);
}

void TestEditor::failedSaveAsKeepsChanges() {
    EditorFixture f;
    QPointer<fmService> editor = f.openName(QStringLiteral("New"));
    editor->Insert();
    const int dialersBefore = liveDialers(f.main());
    // The folders in this path don't exist, so the dialog returns a name but the file can't be
    // created.
    const QString nowhere = f.harness().path(QStringLiteral("missing/folder/new.svm"));
    f.dialogs().queueFile(nowhere);
    editor->SaveAs();
    QCOMPARE(f.messages().size(), 1);
    // Only the start is compared, because the message goes on with the reason for the failure.
    QVERIFY(f.messages()[0].startsWith("Can't write file: " + nowhere));
    QVERIFY(editor->document()->isModified());
    // A Save As that succeeds opens a dialer on the copy; a failed one has no file to give it, so
    // the count stays the same.
    QCOMPARE(liveDialers(f.main()), dialersBefore);
    // Yes on the close prompt with a save that fails keeps the window and its outline.
    f.dialogs().clearRecords();
    // The prompt takes the Yes, then the Save As it leads to takes the bad path again.
    f.dialogs().queueAnswer(MsgAnswer::Yes);
    f.dialogs().queueFile(nowhere);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor);
    QCOMPARE(editor->controls().lsPrimary->count(), 1);
    QVERIFY(editor->document()->isModified());
}

void TestEditor::failedSaveIntoReadOnlyFolder() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    QFile folder(f.harness().dir());
    // Kept so that the folder can be given back its rights on every way out of the test.
    const QFileDevice::Permissions old = folder.permissions();
    // Read and execute still let the owner list and enter the folder, but without the write right
    // no file can be created in it.
    QVERIFY(folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile probe(f.harness().path(QStringLiteral("probe")));
    // Some users, such as root, may write in spite of the folder's rights. The test tries it with
    // a real file and skips, since for them the save below would succeed.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        folder.setPermissions(old);
        QSKIP("this user may write into a read-only folder");
    }
    editor->Delete();
    editor->Save();
    // Comes before the checks: a failing QCOMPARE returns from the function at once and would
    // leave the folder read-only for the fixture's cleanup.
    folder.setPermissions(old);
    QCOMPARE(f.messages().size(), 1);
    // The message gives the bare name the editor holds, without the folder.
    QVERIFY(f.messages()[0].startsWith("Can't write file: bank.svm"));
    QVERIFY(editor->document()->isModified());
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bank.svm"))), BankFile);
}

void TestEditor::activationHidesDialerToolbar() {
    EditorFixture f;
    // Makes sure that the dialer's tools are shown to begin with; otherwise finding them hidden
    // later would prove nothing.
    QVERIFY(!f.main()->hookButton()->isHidden());
    fmService* editor = f.openName(QStringLiteral("New"));
    QCOMPARE(f.main()->activeChild(), editor);
    // The casts give the list one element type; pointers to different widget classes can't be
    // deduced into one initializer list.
    for (QWidget* w : {static_cast<QWidget*>(f.main()->hookButton()),
                       static_cast<QWidget*>(f.main()->speakerButton()),
                       static_cast<QWidget*>(f.main()->backButton()),
                       static_cast<QWidget*>(f.main()->volumeBar()),
                       static_cast<QWidget*>(f.main()->volumeLabel())})
        QVERIFY(w->isHidden());
    // Activating the editor also brings its Edit menu into the main window's menu bar.
    QVERIFY(f.main()->menuBar()->actions().contains(editor->controls().mnuEdit->menuAction()));
}

void TestEditor::shortcutsActOnlyInTheEditor() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->selectLine(1);
    editor->controls().txDescription->setFocus();
    // Ctrl+U moves the selected line up: Transfers goes from row 1 to row 0.
    QTest::keyClick(editor->controls().txDescription, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(lines(editor)[0], QStringLiteral("Transfers\t2"));
    // Sent to whatever has the focus now, as the move may have shifted it. Ctrl+M puts the line
    // one level deeper.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(lines(editor)[0], QStringLiteral(" . Transfers\t2"));
    // Ctrl+P takes that level back and Ctrl+D moves the line down again, which returns Transfers
    // to row 1 at level 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(lines(editor)[1], QStringLiteral("Transfers\t2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(editor->buttonPicker());
    // Closed again so that the picker doesn't hold the focus when the keys for the dialer are
    // sent.
    editor->buttonPicker()->close();

    // With a dialer in front the editor's keys leave the outline alone.
    fmPhone* dialer = f.main()->dialerWindows()[0];
    f.main()->documentArea()->setActiveSubWindow(dialer);
    const QStringList before = lines(editor);
    // There may be no focus widget after the switch, in which case the keys go to the dialer
    // itself.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialer;
    QVERIFY(!editor->isAncestorOf(focus));
    // The four keys that changed the outline above; with the dialer active they must not reach the
    // editor's actions.
    for (Qt::Key key : {Qt::Key_U, Qt::Key_D, Qt::Key_P, Qt::Key_M})
        QTest::keyClick(focus, key, Qt::ControlModifier);
    QCOMPARE(lines(editor), before);
}

void TestEditor::helpContexts() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    QCOMPARE(editor->fileMenu()->property("helpContext").toInt(), 410);
    QCOMPARE(editor->helpContextOf(editor->controls().mnuEdit), 420);
    // The help topic is a dynamic property on each action. Move Up and Move Down share 423, so the
    // numbers need not be unique.
    const QList<QPair<QAction*, int>> items = {
        {editor->controls().mnuInsert, 421},     {editor->controls().mnuDelete, 422},
        {editor->controls().mnuMoveUp, 423},     {editor->controls().mnuMoveDown, 423},
        {editor->controls().mnuPromote, 424},    {editor->controls().mnuDemote, 425},
        {editor->controls().mnuEditButton, 426}, {testsupport::menuItem(editor->helpMenu(), QStringLiteral("&Contents")), 1}};
    for (const auto& [item, context] : items)
        QCOMPARE(item->property("helpContext").toInt(), context);
    // Every item added beside them has a shortcut and a topic of its own in the help.
    const QString contents = testsupport::sourcePath(QStringLiteral("resources/help/index.html"));
    const QList<QPair<QAction*, int>> added = {{editor->controls().mnuUndo, 430},
                                               {editor->controls().mnuRedo, 430},
                                               {editor->controls().mnuInsertSub, 427},
                                               {editor->controls().mnuMoveBranchUp, 428},
                                               {editor->controls().mnuMoveBranchDown, 428},
                                               {editor->controls().mnuDuplicate, 429},
                                               {editor->controls().mnuCut, 429},
                                               {editor->controls().mnuCopy, 429},
                                               {editor->controls().mnuPaste, 429},
                                               {editor->controls().mnuFind, 431},
                                               {editor->controls().mnuFindNext, 431},
                                               {editor->controls().mnuFindPrevious, 431},
                                               {editor->controls().mnuCheckOutline, 432}};
    // A set drops repeats, so a key used by two of these items would leave fewer keys than the
    // total expected below.
    QSet<QKeySequence> keys;
    for (const auto& [item, context] : added) {
        QVERIFY2(editor->controls().mnuEdit->actions().contains(item), qPrintable(item->text()));
        QCOMPARE(item->property("helpContext").toInt(), context);
        QVERIFY2(!item->shortcut().isEmpty(), qPrintable(item->text()));
        // shortcuts() gives all the keys of an item, not just the first, so second keys are
        // checked for clashes too.
        for (const QKeySequence& key : item->shortcuts())
            keys.insert(key);
        // Looks the number up in the help page itself. Context 430 has to lead to the anchor
        // context-430, so a topic left out of the page fails here.
        QCOMPARE(HelpWindow::topicUrl(contents, context).fragment(),
                 QStringLiteral("context-%1").arg(context));
    }
    QCOMPARE(keys.size(), 14); // none shared
    editor->controls().btDelete->setFocus();
    // F1 on a button asks for the topic of the matching menu item: btDelete gives 422, as
    // mnuDelete does.
    QTest::keyClick(editor->controls().btDelete, Qt::Key_F1);
    // Checked first because last() may not be called on an empty list.
    QVERIFY(!f.harness().help().requests().isEmpty());
    QCOMPARE(f.harness().help().requests().last().context, 422);
    editor->controls().btInsert->setFocus();
    QTest::keyClick(editor->controls().btInsert, Qt::Key_F1);
    QCOMPARE(f.harness().help().requests().last().context, 421);
}

// An Open whose file cannot be read leaves the outline as it was, its count included: a later
// Insert must not take the slot of an entry that still has its line.
void TestEditor::failedOpenKeepsTheOutlineWhole() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    QVERIFY(editor);
    f.dialogs().queueAnswer(MsgAnswer::No); // not asked: nothing changed yet
    // No file of this name was written, so the Open fails after the name has been chosen.
    f.dialogs().queueFile(f.harness().path(QStringLiteral("typo.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    QCOMPARE(editor->document()->entryCount(), 3);
    QCOMPARE(editor->controls().lsPrimary->count(), 3);
    editor->controls().mnuInsert->trigger();
    // Each line carries the number of its entry's slot. With the count still 3, the new entry gets
    // a slot of its own and four lines give four numbers. Had the count fallen to 0, the new entry
    // would share a slot with an old line and the set would hold three.
    QSet<int> used;
    for (int row = 0; row < editor->controls().lsPrimary->count(); ++row)
        used.insert(editor->controls().lsPrimary->itemData(row));
    QCOMPARE(used.size(), 4);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    const QByteArray saved = readFile(f.harness().path(QStringLiteral("bank.svm")));
    // Reads the result back from disk as well: all three old entries and the new one have to be
    // written.
    for (const char* description : {"Balance", "Transfers", "Between accounts", "New Command"})
        QVERIFY2(saved.contains(description), description);
}

// Save As makes its folder the current one; Save still writes the file the editor holds.
void TestEditor::saveAfterSaveAsInAnotherFolderWritesTheOldFile() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    QVERIFY(editor);
    QVERIFY(QDir(f.harness().dir()).mkdir(QStringLiteral("other")));
    const QString copy = f.harness().path(QStringLiteral("other/copy.svm"));
    f.dialogs().queueFile(copy);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("Save &As"))->trigger();
    QVERIFY(QFile::exists(copy));
    editor->controls().txService->setText(QStringLiteral("Renamed bank"));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    // The name bank.svm carries no folder. Looked up in the folder that Save As made current, it
    // would lead to other/bank.svm, which must not exist.
    QVERIFY(readFile(f.harness().path(QStringLiteral("bank.svm"))).startsWith("\"Renamed bank\""));
    QVERIFY(!QFile::exists(f.harness().path(QStringLiteral("other/bank.svm"))));
}

// The strip checked when a file loads is the one that file names; a good strip after a
// missing one is cut ten by ten again.
// The editor has no control for the mark, but saving must not drop it: the mark stays with
// its entry through edits of that entry and of others, and a new entry has none.
void TestEditor::secretMarkSurvivesEditing() {
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"),
                               "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n"
                               "0,\"Accounts\",\"1\",0,0,3,0\r\n"
                               "1,\"PIN\",\"4711\",0,0,4,1 secret\r\n"
                               "1,\"Balance\",\"2\",0,0,5,0\r\n");
    // Selects PIN, the one entry that carries the mark, and changes its command, so that its line
    // has to be written from its fields.
    editor->controls().lsPrimary->setCurrentRow(1);
    editor->controls().txCommand->setFocus();
    editor->controls().txCommand->selectAll();
    QTest::keyClicks(editor->controls().txCommand, "8080#");
    editor->controls().lsPrimary->setCurrentRow(2);
    QTest::mouseClick(editor->controls().btInsert, Qt::LeftButton);
    // Typed without selecting anything first. The saved field is exactly "Added", so Insert has to
    // leave the new description focused and selected.
    QTest::keyClicks(editor->controls().txDescription, "Added");
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QCOMPARE(f.messages(), QStringList());
    const QList<QByteArray> saved =
        readFile(f.harness().path(QStringLiteral("bank.svm"))).split('\n');
    // Index 0 is the header and 1 is Accounts, so 2 is PIN. Splitting at \n leaves the \r on the
    // line, and value() returns an empty array instead of failing if the file is too short.
    QCOMPARE(saved.value(2), QByteArray("1,\"PIN\",\"8080#\",0,0,4,1 secret\r"));
    int marks = 0;
    for (const QByteArray& line : saved)
        marks += line.contains("secret") ? 1 : 0;
    // One mark in the whole file: it was neither lost from PIN nor copied to the inserted entry.
    QCOMPARE(marks, 1);
    QVERIFY(saved.join('\n').contains("\"Added\""));
}

// A file as the program writes it is kept as its lines: opening it makes entries only for the
// lines shown, and a save writes the lines nobody changed as they were, the others from their
// fields, which together is the file the entries would give.
void TestEditor::exactFileKeepsItsLines() {
    EditorFixture f;
    QByteArray bytes = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n";
    constexpr int Lines = 3000;
    for (int i = 0; i < Lines; ++i) {
        // Every tenth line is at level 0 and the nine after it at level 1, so the outline starts
        // at 0 and never goes more than one level deeper at a step.
        const int level = i % 10 == 0 ? 0 : 1;
        // The byte E9 is the é of the file's code page. The blank after it also ends the hex
        // escape, which would otherwise take in any hex digits that follow.
        bytes += QByteArray::number(level) + ",\"Caf\xe9 " + QByteArray::number(i) + "\",\"" +
                 QByteArray::number(i % 7) + "#\",0,1," + QByteArray::number(i % 100) +
                 (i % 3 == 0 ? ",1 secret\r\n" : ",0\r\n");
    }
    const QString path = f.harness().path(QStringLiteral("big.svm"));
    fmService* editor = f.open(QStringLiteral("big.svm"), bytes);
    QCOMPARE(editor->document()->entryCount(), Lines);
    QCOMPARE(editor->controls().txDescription->text(), QStringLiteral("Caf\u00e9 0"));
    // Finding a line looks at every line without keeping them.
    editor->controls().txFind->setText(QStringLiteral("caf\u00e9 2998"));
    // The search text is in small letters and the file has "Café 2998", so the match ignores case.
    // Line numbers start at 0, which puts it on row 2998, Lines - 2.
    QVERIFY(editor->FindEntry(true));
    QCOMPARE(editor->controls().lsPrimary->currentRow(), Lines - 2);
    // Of 3000 lines fewer than 200 may have been turned into entries, even after a search that ran
    // almost to the end. A change that decodes the whole file while loading or searching fails
    // here.
    QVERIFY2(editor->document()->store().decodedCount() < 200,
             qPrintable(QString::number(editor->document()->store().decodedCount())));
    // Showing a line's fields in the boxes leaves it as read.
    QVERIFY(editor->document()->store().changedSlots().empty());
    editor->document()->setModified(true);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QCOMPARE(f.messages(), QStringList());
    // With no entry changed, the saved file must match the one that was opened byte for byte,
    // marks and accented letters included.
    QCOMPARE(readFile(path), bytes);

    // A second model of the outline, read by the plain reader and changed by hand alongside the
    // editor. Each edit below has to be made in both.
    QVector<CommandEntry> expected;
    QCOMPARE(ReadCommandEntries(path, expected, nullptr), Lines);
    editor->selectLine(2);
    editortest::retype(editor, QStringLiteral("Changed"));
    expected[2].Description = QStringLiteral("Changed");
    // Deleting row 5 and undoing it should leave no trace, so expected gets no matching change.
    editor->selectLine(5);
    editor->Delete();
    editor->controls().mnuUndo->trigger();
    editor->selectLine(7);
    // Row 7 moves up past row 6. Both are at level 1, so a plain swap in the model gives the same
    // result.
    editor->OrganizeEntry(OutlineMove::Up);
    std::swap(expected[6], expected[7]);
    editor->selectLine(Lines - 1);
    editor->Insert();
    CommandEntry added;
    // The last line, 2999, is at level 1 because 2999 % 10 is 9. The entry inserted there takes
    // its level and comes after it.
    added.Level = 1;
    added.Description = QStringLiteral("New Command");
    expected.append(added);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QCOMPARE(f.messages(), QStringList());

    FileOrderSaver saver;
    // Writes the model with the plain writer and the editor's own header. Mixing kept lines with
    // rewritten ones must give the same bytes as writing every entry afresh.
    QVERIFY(WritePhoneFile(f.harness().path(QStringLiteral("expected.svm")),
                           {editor->document()->header()}, expected, int(expected.size()), saver,
                           nullptr));
    QCOMPARE(readFile(path), readFile(f.harness().path(QStringLiteral("expected.svm"))));
}

// Any other file (line ends of its own, blanks between the fields) is read whole, as before,
// and saved the way the program writes files.
void TestEditor::inexactFileIsReadWhole() {
    EditorFixture f;
    fmService* editor =
        f.open(QStringLiteral("bank.svm"), "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\n"
                                           "0, \"Accounts\" ,\"1\",0,0,3,0\n"
                                           "1,\"Balance\",\"2\",0,0,05,0\n");
    // This helper shows a level as two blanks and separates the command with a bar, unlike the
    // list's own text.
    QCOMPARE(editortest::outline(editor),
             (QStringList{QStringLiteral("Accounts|1"), QStringLiteral("  Balance|2")}));
    editor->document()->setModified(true);
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QCOMPARE(f.messages(), QStringList());
    // The save brings the file to the program's form: CRLF line ends, no blanks around fields, and
    // 05 written as 5.
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bank.svm"))),
             QByteArray("\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n"
                        "0,\"Accounts\",\"1\",0,0,3,0\r\n"
                        "1,\"Balance\",\"2\",0,0,5,0\r\n"));
}

void TestEditor::stripIsTheFilesOwn() {
    EditorFixture f;
    // Puts a strip under another name into the test's folder; no buttons.bmp is placed there.
    QFile::copy(testsupport::sourcePath(QStringLiteral("resources/data/buttons.bmp")),
                f.harness().path(QStringLiteral("own.bmp")));
    QByteArray ownStrip = BankFile;
    ownStrip.replace("buttons.bmp", "own.bmp");
    fmService* editor = f.open(QStringLiteral("own.svm"), ownStrip);
    QVERIFY(editor);
    QVERIFY(f.messages().isEmpty()); // no buttons.bmp here, and none is needed
    // The strip is cut into ten rows of ten pictures, which makes 100 cells.
    QCOMPARE(editor->buttonCells(), 100);

    QByteArray missingStrip = BankFile;
    missingStrip.replace("buttons.bmp", "gone.bmp");
    // Names a strip that is never created, while the phone file itself can be read, so the Open
    // succeeds and just the pictures are missing.
    f.harness().writeFile(QStringLiteral("gone.svm"), missingStrip);
    f.dialogs().queueFile(f.harness().path(QStringLiteral("gone.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    // Without its strip the editor falls back to a single cell instead of keeping the 100 of the
    // file before.
    QCOMPARE(editor->buttonCells(), 1);
    // The message names the strip that is missing.
    QCOMPARE(f.messages(), QStringList{"Can't read file: " +
                                       QDir::toNativeSeparators(QDir::currentPath() + "/gone.bmp") +
                                       " (file not found)"});
    QCOMPARE(editor->buttonStrip().rows(), 1);

    f.dialogs().queueFile(f.harness().path(QStringLiteral("own.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    // Loading a good strip has to restore the ten by ten cut; a leftover one by one cut would show
    // here as 1.
    QCOMPARE(editor->buttonCells(), 100);
    QCOMPARE(editor->buttonStrip().rows(), 10);
    QCOMPARE(editor->buttonStrip().cols(), 10);
}

void TestEditor::failedOpenKeepsWhatTheWindowShowed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("blank lines only") << QByteArray("\r\n\r\n");
    // Two header fields where a phone file has four.
    QTest::newRow("header cut short") << QByteArray("\"Other\",\"555\"\r\n");
    // The header is complete, but the entry stops after five of its seven fields. Reading has
    // already taken in the new header by then, and none of it may show in the window.
    QTest::newRow("entry cut short")
        << QByteArray("\"Other\",\"555\",\"standard.abc\",\"other.bmp\"\r\n0,\"A\",\"1\",0,0\r\n");
}

// An Open of a file that is not a phone file says so and keeps the outline, the header, the
// name, the strip and the undo steps of the file the window had.
void TestEditor::failedOpenKeepsWhatTheWindowShowed() {
    QFETCH(QByteArray, bytes);
    EditorFixture f;
    fmService* editor = f.open(QStringLiteral("bank.svm"));
    editor->selectLine(1);
    // Removes Transfers, which leaves two entries and one undo step; both have to outlive the
    // failed Open.
    editor->controls().mnuDelete->trigger();
    const QStringList edited = lines(editor);
    f.harness().writeFile(QStringLiteral("bad.svm"), bytes);
    f.dialogs().queueAnswer(MsgAnswer::No);
    f.dialogs().queueFile(f.harness().path(QStringLiteral("bad.svm")));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Open"))->trigger();
    // The order matters: the question about the changes comes before the file is chosen, and the
    // read error after it.
    QCOMPARE(f.messages(),
             (QStringList{savePrompt(QStringLiteral("bank.svm")), "Can't read file: bad.svm"}));
    QCOMPARE(lines(editor), edited);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Services \u2014 bank.svm"));
    QCOMPARE(editor->controls().txService->text(), QStringLiteral("Bank"));
    QCOMPARE(editor->controls().txButton->text(), QStringLiteral("buttons.bmp"));
    QCOMPARE(editor->document()->header().FileName, QStringLiteral("bank.svm"));
    QCOMPARE(editor->document()->entryCount(), 2);
    // Undo still brings Transfers back, so the failed Open did not clear the steps. The Save after
    // it then gives the first file again, byte for byte.
    editor->controls().mnuUndo->trigger();
    QCOMPARE(lines(editor), (QStringList{"Balance\t1", "Transfers\t2", " . Between accounts\t21"}));
    testsupport::menuItem(editor->fileMenu(), QStringLiteral("&Save"))->trigger();
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bank.svm"))), BankFile);
    QCOMPARE(readFile(f.harness().path(QStringLiteral("bad.svm"))), bytes);
}

void TestEditor::unstorableCharactersAskFirst_data() {
    // The object name of the box to type in, which the test looks up among the editor's children.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer"); // 0: nothing is asked
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QByteArray>("stored");
    // The text is added to "Between accounts", so the stored bytes name just the end of the field.
    // The closing quote makes sure that nothing follows the question mark.
    QTest::newRow("description, saved as ?")
        << "txDescription"
        << "Call \u260E" << int(MsgAnswer::Yes) << "\u260E" << QByteArray("Call ?\"");
    // The first character is typed twice but listed once, in order of appearance and with a blank
    // between the two. The second lies outside the 16-bit range and takes two QChars, yet has to
    // be listed as one character.
    QTest::newRow("command, back to the entry")
        << "txCommand"
        << "\u0141\U0001F600\u0141" << int(MsgAnswer::No) << "\u0141 \U0001F600" << QByteArray();
    // The blank in front can be stored, so it is left out of the list.
    QTest::newRow("service name, back to it")
        << "txService"
        << " \u260E" << int(MsgAnswer::No) << "\u260E" << QByteArray();
    // A zero-width joiner would be invisible in the message, so its number is shown in its place.
    QTest::newRow("an invisible character by its number")
        << "txDescription"
        << "a\u200Db" << int(MsgAnswer::Yes) << "U+200D" << QByteArray("a?b\"");
    // é is stored as byte E9 and the euro sign as byte 80, so there is nothing to ask and the
    // answer column stays 0.
    QTest::newRow("the code page's own characters ask nothing")
        << "txDescription"
        << "Caf\u00E9 \u20AC" << 0 << "" << QByteArray("Caf\xE9 \x80\"");
}

void TestEditor::unstorableCharactersAskFirst() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, listed);
    QFETCH(QByteArray, stored);
    EditorFixture f;
    QPointer<fmService> editor = f.open(QStringLiteral("bank.svm"));
    editor->selectLine(2);
    auto* target = editor->findChild<QLineEdit*>(box);
    QVERIFY(target);
    target->setFocus();
    // Moves the cursor to the end without selecting, so the typed text is added to what the box
    // holds.
    target->end(false);
    editortest::typeText(target, typed);
    // Leaves the edited entry, so that row 2 being selected at the end shows that the refused save
    // went back to it.
    editor->selectLine(0);
    // Yes to the save prompt of the close; the answer to the question comes next.
    f.dialogs().queueAnswer(MsgAnswer::Yes);
    // The queue is used in order, so this answer has to come after the Yes to the save prompt.
    // Where nothing is asked, none is queued.
    if (answer) f.dialogs().queueAnswer(MsgAnswer(answer));
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<MessageBoxRequest>& boxes = f.dialogs().messages();
    QCOMPARE(boxes.size(), answer ? 2 : 1);
    const QByteArray onDisk = readFile(f.harness().path(QStringLiteral("bank.svm")));
    if (!answer) {
        QVERIFY(onDisk.contains(stored));
        return;
    }
    QCOMPARE(boxes[1].text, "These characters can't be stored in a phone file: " + listed +
                                "\n\rDo you want to save them as \"?\"?");
    QCOMPARE(boxes[1].buttons, MsgButtons::YesNo);
    QCOMPARE(boxes[1].icon, MsgIcon::Exclamation);
    QCOMPARE(boxes[1].title, QStringLiteral("bank.svm"));
    if (MsgAnswer(answer) == MsgAnswer::Yes) {
        // The window is gone on this path and target went with it, so the box must not be used
        // before the return.
        QVERIFY(editor.isNull());
        QVERIFY2(onDisk.contains(stored), onDisk.constData());
        return;
    }
    // Nothing written, nothing replaced; the window stays on what holds the first of them.
    QVERIFY(editor);
    QCOMPARE(onDisk, BankFile);
    QVERIFY(editor->document()->isModified());
    // The box shows the faulty entry again with the typed text whole: no question mark was put
    // into the document for a save that did not happen.
    QVERIFY(target->text().endsWith(typed));
    if (box == QLatin1String("txService")) {
        // The service name belongs to the header and has no line in the list, so the focus goes to
        // its box. For an entry, its line is selected and the list gets the focus.
        QVERIFY(target->hasFocus());
    } else {
        QCOMPARE(editor->controls().lsPrimary->currentRow(), 2);
        QVERIFY(editor->controls().lsPrimary->hasFocus());
    }
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEditor)
#include "test_editor.moc"
