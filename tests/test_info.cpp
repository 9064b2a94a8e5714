// The About and Support boxes, the help window and its topics, the command line, and the
// desktop metadata.
#include "ui/app/commandline.h"
#include "ui/app/mainwindow.h"
#include "ui/dialer/calllogwindow.h"
#include "ui/dialer/timingdialog.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinecheck.h"
#include "ui/editor/service.h"
#include "ui/info/about.h"
#include "ui/info/helpwindow.h"
#include "ui/modem/commdlg.h"
#include "core/programdirs.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QScreen>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Runs `open` (which shows a modal box and returns when the box is gone) while `inspect`
// looks at the box and dismisses it. A box that never shows fails instead of hanging.
struct ModalRun {
    // Becomes null by itself when the box is deleted, which lets a test tell a box that is gone
    // from one that is merely hidden.
    QPointer<QWidget> box;
    bool seen = false;
    // Set once `open` has returned, that is, after the modal loop has ended.
    bool finished = false;
};

ModalRun runModal(const std::function<void()>& open,
                  const std::function<void(QWidget*)>& inspectAndDismiss) {
    // `open` blocks in the box's own event loop, so the box is reached from a timer that fires
    // inside that loop. If `open` returns without showing a box, seen stays false and the caller's
    // check fails.
    ModalRun run;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // An active modal widget may not be on the screen yet, and its geometry would mean little
        // then, so polling goes on until it is visible.
        if (!modal || !modal->isVisible() || run.box) return;
        run.box = modal;
        run.seen = true;
        // Stopped before the inspection, which may itself process events; the poll could otherwise
        // fire again in the middle of it.
        poll.stop();
        inspectAndDismiss(modal);
    });
    QTimer watchdog;
    // Closes the box if the inspection left it open, for instance because a check in it failed and
    // returned early. That lets `open` return.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    poll.start();
    watchdog.start(5000);
    open();
    run.finished = true;
    return run;
}

// Any word other than "ok" and "escape" closes the window as its close box would. A failed QVERIFY
// in here leaves only this helper, so the box then stays open until the watchdog of runModal()
// closes it.
void dismiss(QWidget* box, const QString& how) {
    if (how == QLatin1String("ok")) {
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("btnOK"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        box->close();
    }
}

// The texts are taken as they were set, not as they are drawn, so links appear as HTML source and
// callers can look for their href. Labels nested in other widgets are included.
QString labelTexts(QWidget* box) {
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

// Found through the program's own search for the contents page, so the tests read the same pages
// that the help window shows.
QString helpFolder() {
    return QFileInfo(FindProgramFile(HelpWindow::contentsPageName())).absolutePath();
}

// The anchor names the document of a browser really holds, as Qt parsed the page.
QStringList documentAnchors(const QTextDocument* document) {
    // A named place is a property of the text's character format, so the blocks and the fragments
    // within them are walked. This shows what the browser can jump to, which a search of the HTML
    // source would not prove.
    QStringList anchors;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            anchors << it.fragment().charFormat().anchorNames();
    return anchors;
}

// CALLNEST_BIN must hold the path of the built program; the generated metainfo file is looked for
// beside it.
QString buildDir() {
    return QFileInfo(qEnvironmentVariable("CALLNEST_BIN")).absolutePath();
}

// An address as XML element text.
QString xmlText(QString text) {
    // The ampersand goes first. If "<" were replaced before it, the "&lt;" just written would
    // become "&amp;lt;". The parameter is a copy because replace() changes the string in place.
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

} // namespace

// All slots run in one process, so a test that changes something process-wide, such as the
// application's name or the current folder, puts it back before it ends.
class TestInfo : public QObject {
    Q_OBJECT
private slots:
    void aboutBoxClosesItself_data();
    void aboutBoxClosesItself();
    void aboutBoxIsCentredAndShowsItsCaption();
    void dialogsHaveDialogFrames_data();
    void dialogsHaveDialogFrames();
    void supportBoxShowsContacts();
    void supportBoxLeavesOutMissingAddresses_data();
    void supportBoxLeavesOutMissingAddresses();
    void helpMenuOpensBoxes_data();
    void helpMenuOpensBoxes();

    void helpOpensTopic_data();
    void helpOpensTopic();
    void helpLinksResolve();
    void helpBackForwardAndContents();
    void helpOpensWholeOnTheScreen();
    void helpFromAModalDialogTakesClicks();
    void missingHelpSaysSo();

    void commandLine_data();
    void commandLine();
    void commandLineEntersFolderOfFile();

    void desktopFilesValidate_data();
    void desktopFilesValidate();
    void metainfoAgreesWithProgram();
    void metainfoLeavesOutMissingAddresses_data();
    void metainfoLeavesOutMissingAddresses();
};

void TestInfo::aboutBoxClosesItself_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void TestInfo::aboutBoxClosesItself() {
    QFETCH(QString, how);
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    QString texts;
    bool modal = false;
    // The labels are read while the box is up, since the box may be deleted by the time runModal()
    // returns.
    const ModalRun run = runModal([&] { ShowAboutBox(main); },
                                  [&](QWidget* box) {
                                      texts = labelTexts(box);
                                      modal = box->isModal();
                                      dismiss(box, how);
                                  });
    QVERIFY(run.seen && run.finished);
    QVERIFY(modal);
    QTRY_VERIFY(run.box.isNull()); // gone, not just hidden
    QVERIFY(texts.contains(QLatin1String("Callnest")));
    QVERIFY(texts.contains(QLatin1String(CALLNEST_VERSION)));
    QVERIFY(texts.contains(QLatin1String(CallnestLicence)));
}

// The box opens over the middle of the main window, wherever that is (not at the screen's
// corner where a first start puts it), and is wide enough for its whole caption in a bold
// title font beside the buttons. The caption bar shows the bare caption (the program sets no
// display name), so the box is not sized for a name after it.
void TestInfo::aboutBoxIsCentredAndShowsItsCaption() {
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    main->resize(600, 400); // on the screen, the box too
    main->move(120, 90);
    QRect shownAt;
    QString caption;
    QFont font;
    runModal([&] { ShowAboutBox(main); },
             [&](QWidget* box) {
                 // Copied out here for the checks further down: once the box is closed there is no
                 // widget left to ask.
                 shownAt = box->frameGeometry();
                 caption = box->windowTitle();
                 font = box->font();
                 box->close();
             });
    const QPoint centre = main->frameGeometry().center();
    // Within the frame's border, which the box gets only once it shows.
    const QPoint off = shownAt.center() - centre;
    QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3,
             qPrintable(QStringLiteral("centre %1,%2, not %3,%4")
                            .arg(shownAt.center().x())
                            .arg(shownAt.center().y())
                            .arg(centre.x())
                            .arg(centre.y())));
    QCOMPARE(caption, QStringLiteral("About Callnest"));
    // The title font itself is not at hand, so the box's own font in bold stands for it. The frame
    // must be as wide as the caption in that font plus 72 pixels.
    font.setBold(true);
    const int whole = QFontMetrics(font).horizontalAdvance(caption);
    QVERIFY2(
        shownAt.width() >= whole + 3 * 24,
        qPrintable(QStringLiteral("%1 wide for a caption of %2").arg(shownAt.width()).arg(whole)));

    // Without a display name set, Qt answers with the application's name, which no caption
    // bar shows: however long it is, the box keeps its width.
    QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    const QString name = QCoreApplication::applicationName();
    // A name of 120 letters would be much wider than the box, so a width that took it into account
    // could not go unnoticed.
    QCoreApplication::setApplicationName(QString(120, u'n'));
    QRect longNameAt;
    runModal([&] { ShowAboutBox(main); },
             [&](QWidget* box) {
                 longNameAt = box->frameGeometry();
                 box->close();
             });
    // Restored before the comparison: a failing QCOMPARE returns at once and would leave the long
    // name to the tests that follow.
    QCoreApplication::setApplicationName(name);
    QCOMPARE(longNameAt.width(), shownAt.width());
}

void TestInfo::dialogsHaveDialogFrames_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("fixedSize"); // nothing in it gains from another size
    QTest::newRow("about") << "about" << true;
    QTest::newRow("support") << "support" << true;
    QTest::newRow("modem setup") << "setup" << true;
    QTest::newRow("timing") << "timing" << true;
    QTest::newRow("call log") << "call log" << false;
    QTest::newRow("check outline") << "check outline" << false;
    QTest::newRow("button picker") << "buttons" << true;
}

// Every dialog has a caption and a close box, and no minimise or maximise box; a dialog whose
// size never changes cannot be resized (a window manager gives a maximise box to every window
// that can).
void TestInfo::dialogsHaveDialogFrames() {
    QFETCH(QString, dialog);
    QFETCH(bool, fixedSize);
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    main->setFileToOpen(QStringLiteral("New"));
    // The outline check and the button picker take a service editor as their parent, so one is
    // opened for all rows.
    fmService* editor = main->openServiceEditor();
    QVERIFY(editor);
    // Declared before the box, so that it is destroyed after it and the log folder exists for as
    // long as the call log window does.
    QTemporaryDir logFolder;
    std::unique_ptr<QWidget> box;
    if (dialog == QLatin1String("about"))
        box = std::make_unique<fmAbout>(main);
    else if (dialog == QLatin1String("support"))
        box = std::make_unique<fmSupport>(main);
    else if (dialog == QLatin1String("setup"))
        box = std::make_unique<fmCommSettings>(main);
    else if (dialog == QLatin1String("timing"))
        box = std::make_unique<fmTiming>(QStringLiteral("Bank"), QStringLiteral("bank.svm"),
                                         ServiceTiming(), main);
    else if (dialog == QLatin1String("call log"))
        box = std::make_unique<fmCallLog>(CallLog(logFolder.filePath(QStringLiteral("calls.log"))),
                                          main);
    else if (dialog == QLatin1String("check outline"))
        box = std::make_unique<OutlineCheckDialog>(editor);
    else
        box = std::make_unique<fmButtons>(editor);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const Qt::WindowFlags flags = box->windowFlags();
    // The window type is a value, not a single flag, and Qt::Dialog contains the bit of
    // Qt::Window. The type is therefore masked out and compared whole; testing with & alone would
    // also pass for an ordinary window.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal limits are what make a window fixed in size, and they leave a window manager no reason
    // to offer a maximise box.
    if (fixedSize) QCOMPARE(box->minimumSize(), box->maximumSize());
    box->close();
}

// The box the menu opens shows the addresses this build was configured with, and only those.
void TestInfo::supportBoxShowsContacts() {
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    QString texts;
    const ModalRun run = runModal([&] { ShowSupportBox(main); },
                                  [&](QWidget* box) {
                                      texts = labelTexts(box);
                                      dismiss(box, QStringLiteral("ok"));
                                  });
    QVERIFY(run.seen && run.finished);
    QTRY_VERIFY(run.box.isNull());
    const QString home = QStringLiteral(CALLNEST_HOME_PAGE);
    const QString issues = QStringLiteral(CALLNEST_ISSUES_URL);
    // The build may be configured with both addresses, one or none. Each comparison ties the
    // presence of a line to its address, so the test holds for all of these.
    QCOMPARE(texts.contains(QLatin1String("Home page:")), !home.isEmpty());
    QCOMPARE(texts.contains(QLatin1String("Report a problem:")), !issues.isEmpty());
    // Written as HTML: an "&" in an address is "&amp;" in the link.
    if (!home.isEmpty())
        QVERIFY(texts.contains(QStringLiteral("href=\"%1\"").arg(home.toHtmlEscaped())));
    if (!issues.isEmpty())
        QVERIFY(texts.contains(QStringLiteral("href=\"%1\"").arg(issues.toHtmlEscaped())));
    // A link with an empty address would mean that a missing address was written out instead of
    // left out.
    QVERIFY2(!texts.contains(QLatin1String("href=\"\"")), qPrintable(texts));
}

void TestInfo::supportBoxLeavesOutMissingAddresses_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("issues");
    QTest::addColumn<QString>("homeLink");   // "" when the line must be absent
    QTest::addColumn<QString>("issuesLink"); // likewise
    const QString h = QStringLiteral("https://callnest.test/");
    const QString i = QStringLiteral("https://callnest.test/issues");
    QTest::newRow("both") << h << i << h << i;
    QTest::newRow("neither") << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("home page only") << h << "" << h << "";
    QTest::newRow("issue tracker only") << "" << i << "" << i;
    // Blanks alone count as no address, so the box must look as it does in the "neither" row.
    QTest::newRow("only blanks") << "  "
                                 << "\t"
                                 << ""
                                 << "";
    // The label is HTML, so the "&" between the two query parts is expected as "&amp;" in the
    // link, while the address itself goes in unescaped.
    QTest::newRow("query in the address") << h << "https://callnest.test/new?kind=bug&v=1" << h
                                          << "https://callnest.test/new?kind=bug&amp;v=1";
}

void TestInfo::supportBoxLeavesOutMissingAddresses() {
    QFETCH(QString, home);
    QFETCH(QString, issues);
    QFETCH(QString, homeLink);
    QFETCH(QString, issuesLink);
    // Built directly with the row's addresses rather than through ShowSupportBox(), so the result
    // does not depend on how this build was configured.
    fmSupport box(nullptr, home, issues);
    // A line that is left out has no label at all, so its accessor returns null. The report label
    // has to come and go with the link to the issue tracker.
    QCOMPARE(box.homePageLabel() != nullptr, !homeLink.isEmpty());
    QCOMPARE(box.issuesLabel() != nullptr, !issuesLink.isEmpty());
    QCOMPARE(box.reportLabel() != nullptr, !issuesLink.isEmpty());
    const QString texts = labelTexts(&box);
    if (box.homePageLabel()) {
        QVERIFY2(box.homePageLabel()->text().contains(QStringLiteral("href=\"%1\"").arg(homeLink)),
                 qPrintable(box.homePageLabel()->text()));
        QVERIFY(box.homePageLabel()->openExternalLinks());
    }
    if (box.issuesLabel()) {
        QVERIFY2(box.issuesLabel()->text().contains(QStringLiteral("href=\"%1\"").arg(issuesLink)),
                 qPrintable(box.issuesLabel()->text()));
        QVERIFY(box.issuesLabel()->openExternalLinks());
    }
    // Counts the links over the whole box, so one placed outside the two labels checked above
    // would be noticed: two for both addresses, none for neither.
    QCOMPARE(texts.count(QLatin1String("href=")),
             int(!homeLink.isEmpty()) + int(!issuesLink.isEmpty()));
    QVERIFY(texts.contains(QLatin1String("Help > Contents")));
    QVERIFY(box.okButton());
}

void TestInfo::helpMenuOpensBoxes_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("boxClass");
    QTest::newRow("About") << "mnuAbout"
                           << "fmAbout";
    QTest::newRow("Support") << "mnuSupport"
                             << "fmSupport";
}

void TestInfo::helpMenuOpensBoxes() {
    QFETCH(QString, item);
    QFETCH(QString, boxClass);
    testsupport::Harness h;
    fmCalNst* main = h.start();
    QVERIFY(main);
    // The item is taken from the main window's real Help menu and triggered, so its connection to
    // the box is tested as well. The column only selects which of the two items to use.
    QAction* action =
        item == QLatin1String("mnuAbout")
            ? testsupport::frameItem(main, QStringLiteral("&Help"), QStringLiteral("&About"))
            : testsupport::frameItem(main, QStringLiteral("&Help"), QStringLiteral("&Support"));
    QString shown;
    const ModalRun run = runModal([&] { action->trigger(); },
                                  [&](QWidget* box) {
                                      // The class name is copied while the box exists; afterwards
                                      // it shows whether the menu item opened the right kind of
                                      // box.
                                      shown = QString::fromLatin1(box->metaObject()->className());
                                      dismiss(box, QStringLiteral("ok"));
                                  });
    QCOMPARE(shown, boxClass);
    QTRY_VERIFY(run.box.isNull());
}

void TestInfo::helpOpensTopic_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("page");
    QTest::newRow("contents 0") << 0 << "index.html";
    QTest::newRow("contents 1") << 1 << "index.html";
    // A number without a topic falls back to the contents page instead of an error page.
    QTest::newRow("no such topic") << 999 << "index.html";
    QTest::newRow("dialer File") << 210 << "dialer.html";
    QTest::newRow("dialer Edit") << 220 << "dialer.html";
    QTest::newRow("Options") << 230 << "dialer.html";
    QTest::newRow("Modem") << 240 << "modem.html";
    QTest::newRow("editor File") << 410 << "editor.html";
    // The windows' own pages, which F1 opens inside them.
    QTest::newRow("About and Support boxes") << HelpContext::About << "about.html";
    QTest::newRow("dialer window") << HelpContext::DialerWindow << "dialer.html";
    QTest::newRow("setup dialog") << HelpContext::SetupDialog << "modem.html";
    QTest::newRow("editor window") << HelpContext::EditorWindow << "editor.html";
    QTest::newRow("button picker") << HelpContext::ButtonPicker << "editor.html";
    QTest::newRow("call log") << HelpContext::CallLog << "straight.html";
    QTest::newRow("timing") << HelpContext::Timing << "straight.html";
    // Both ends are included, which makes seven rows, each with its own anchor on the editor's
    // page.
    for (int context = 420; context <= 426; ++context)
        QTest::addRow("editor %d", context) << context << "editor.html";
}

void TestInfo::helpOpensTopic() {
    QFETCH(int, context);
    QFETCH(QString, page);
    HelpWindow help;
    // The old help file's name is passed, yet a page of the HTML help is expected: showHelp()
    // chooses the page by the context number.
    help.showHelp(QStringLiteral("CalNst.Hlp"), context);
    QVERIFY(help.isVisible());
    const QUrl source = help.browser()->source();
    QCOMPARE(source.fileName(), page);
    QVERIFY(QFileInfo(source.toLocalFile()).isFile());
    QVERIFY(!help.browser()->toPlainText().isEmpty());
    // The contents page is shown from its top, without an anchor, so the checks below do not apply
    // to it.
    if (page == QLatin1String("index.html")) {
        QVERIFY(source.fragment().isEmpty());
        return;
    }
    const QString anchor = QStringLiteral("context-%1").arg(context);
    QCOMPARE(source.fragment(), anchor);
    // The address alone shows what was asked for, not that it was found: a browser sent to an
    // anchor that is absent just stays at the top of the page. So the loaded document is searched
    // as well.
    QVERIFY2(documentAnchors(help.browser()->document()).contains(anchor),
             qPrintable(anchor + " is not an anchor of " + page));
}

// Every link between help pages leads to a page that exists and to an anchor it holds, and
// every picture is there: a topic renamed in one page must not leave dead links elsewhere.
void TestInfo::helpLinksResolve() {
    const QDir folder(helpFolder());
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(pages.contains(QStringLiteral("index.html")));
    // Matches double-quoted attributes, which is how the pages have to write their links and
    // pictures to be covered here.
    const QRegularExpression link(QStringLiteral("(href|src)=\"([^\"]+)\""));
    for (const QString& page : pages) {
        QFile file(folder.filePath(page));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const auto match = it.next();
            const QUrl target = QUrl(folder.filePath(page)).resolved(QUrl(match.captured(2)));
            // Outside addresses are not followed, so the test needs no network.
            if (match.captured(2).startsWith(QLatin1String("http"))) continue;
            const QString where = page + QLatin1String(": ") + match.captured(2);
            // A link such as "#context-240" has an empty path and means the page it stands on.
            // Otherwise the path without its fragment names a file in the help folder.
            const QString targetFile = QUrl(match.captured(2)).path().isEmpty()
                                           ? folder.filePath(page)
                                           : folder.filePath(QUrl(match.captured(2)).path());
            QVERIFY2(QFileInfo(targetFile).isFile(), qPrintable(where));
            if (target.hasFragment()) {
                // The target is loaded into a help window of its own and searched there, so that
                // the anchors are those Qt makes of the page and not a guess from its source.
                HelpWindow other;
                other.browser()->setSource(QUrl::fromLocalFile(targetFile));
                QVERIFY2(documentAnchors(other.browser()->document()).contains(target.fragment()),
                         qPrintable(where));
            }
        }
    }
}

void TestInfo::helpBackForwardAndContents() {
    HelpWindow help;
    help.showHelp(QStringLiteral("CalNst.Hlp"), 421);
    // The first topic shown must not leave an empty page behind it in the history, or Back would
    // lead there.
    QVERIFY(!help.backAction()->isEnabled());
    help.showHelp(QStringLiteral("CalNst.Hlp"), 240);
    QVERIFY(help.backAction()->isEnabled());
    // Going back has to restore the place on the page too, which is why the anchor is compared
    // here and not the file name.
    help.backAction()->trigger();
    QCOMPARE(help.browser()->source().fragment(), QStringLiteral("context-421"));
    QVERIFY(help.forwardAction()->isEnabled());
    help.forwardAction()->trigger();
    QCOMPARE(help.browser()->source().fileName(), QStringLiteral("modem.html"));
    help.contentsAction()->trigger();
    QCOMPARE(help.browser()->source().fileName(), QStringLiteral("index.html"));
    QVERIFY(help.windowTitle().startsWith(QLatin1String("Callnest Help")));
}

// The window manager places a new window where it likes; a help window taller than the room
// below that place had its last lines under the screen's foot.
void TestInfo::helpOpensWholeOnTheScreen() {
    HelpWindow help;
    help.showHelp(QStringLiteral("CalNst.Hlp"), 240);
    const QRect room = help.screen()->availableGeometry();
    QVERIFY2(room.contains(help.frameGeometry()), "the help window is not whole on the screen");
    // The window must also be roughly in the middle: within 10 pixels across and 30 down.
    QVERIFY(qAbs(help.frameGeometry().center().x() - room.center().x()) <= 10);
    QVERIFY(qAbs(help.frameGeometry().center().y() - room.center().y()) <= 30);
    // Moved by the user, it stays where it was put.
    help.move(room.topLeft());
    help.showHelp(QStringLiteral("CalNst.Hlp"), 421);
    QCOMPARE(help.pos(), room.topLeft());
}

// F1 in a modal dialog opens the help while the dialog waits: the help window must not be
// blocked by it.
void TestInfo::helpFromAModalDialogTakesClicks() {
    HelpWindow help;
    help.showHelp(QStringLiteral("CalNst.Hlp"), 240); // already open before the dialog
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    QString before, after;
    // The timer is due at once, but it can fire only when exec() below runs the event loop, so its
    // handler works while the dialog is modal.
    QTimer::singleShot(0, &box, [&] {
        help.showHelp(QStringLiteral("CalNst.Hlp"), 421);
        before = help.browser()->source().fileName();
        // The toolbar makes the button for an action itself; the test asks the toolbar for it to
        // learn where to click.
        QWidget* contents = help.findChild<QToolBar*>()->widgetForAction(help.contentsAction());
        // Through the window, as the window system delivers a click (and would drop it for a
        // blocked window).
        QTest::mouseClick(help.windowHandle(), Qt::LeftButton, {},
                          contents->mapTo(&help, contents->rect().center()));
        after = help.browser()->source().fileName();
        // Ends exec(). If the click had been dropped, the help would still show the editor's page
        // and the second comparison below would fail.
        box.reject();
    });
    box.exec();
    QCOMPARE(before, QStringLiteral("editor.html"));
    QCOMPARE(after, QStringLiteral("index.html"));
}

void TestInfo::missingHelpSaysSo() {
    HelpWindow help;
    // A page that does not exist, so the window has to open with a message in place of the text.
    help.showHelp(QStringLiteral("help/no-such-page.html"), 0);
    QVERIFY(help.isVisible());
    QVERIFY(help.browser()->toPlainText().contains(QLatin1String("Help not found")));
    help.contentsAction()->trigger(); // nothing to go home to: must not crash or load anything
    QVERIFY(help.browser()->toPlainText().contains(QLatin1String("Help not found")));
}

void TestInfo::commandLine_data() {
    // An exit code of -1 means that the program goes on and starts; 0 means that it has said what
    // was asked and ends, 2 that the arguments were wrong. The file column is compared only for
    // -1.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("output");
    const QString v = QStringLiteral("Callnest " CALLNEST_VERSION "\n");
    QTest::newRow("nothing") << QStringList{} << -1 << ""
                             << "";
    QTest::newRow("file") << QStringList{"bank.svm"} << -1 << "bank.svm"
                          << "";
    QTest::newRow("pattern") << QStringList{"b*.svm"} << -1 << "b*.svm"
                             << "";
    // An empty argument has the same result as none at all.
    QTest::newRow("empty argument") << QStringList{""} << -1 << ""
                                    << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "" << v;
    QTest::newRow("version wins over file") << QStringList{"x.svm", "--version"} << 0 << "" << v;
    QTest::newRow("help") << QStringList{"--help"} << 0 << ""
                          << "Usage: callnest";
    // After "--" a name that begins with dashes is taken as a file, not as an option.
    QTest::newRow("dash file after --") << QStringList{"--", "--odd.svm"} << -1 << "--odd.svm"
                                        << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "--frobnicate";
    QTest::newRow("two files") << QStringList{"a.svm", "b.svm"} << 2 << ""
                               << "one phone file";
    QTest::newRow("tel link") << QStringList{"tel:+1-555-0101"} << -1 << "tel:+1-555-0101" << "";
    QTest::newRow("callto link") << QStringList{"callto://5550101"} << -1 << "callto://5550101"
                                 << "";
    // A link takes the place of the phone file, so a link together with a file is one argument too
    // many.
    QTest::newRow("a link is one argument") << QStringList{"tel:5550101", "x.svm"} << 2 << ""
                                            << "one phone file";
    QTest::newRow("export without files") << QStringList{"--export-pdf"} << 2 << ""
                                          << "needs the PDF file and the phone file";
}

void TestInfo::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, file);
    QFETCH(QString, output);
    // Starts with a text that no row expects. The rows without a file expect an empty string, so
    // they fail if the argument is merely left alone.
    QString fileArgument = QStringLiteral("unchanged");
    QString text;
    // The list begins with the program's own path, as argv does, and that must not be taken for a
    // file.
    QCOMPARE(HandleCommandLine(QStringList{"/usr/bin/callnest"} + args, &fileArgument, &text),
             exitCode);
    if (exitCode < 0) QCOMPARE(fileArgument, file);
    // An empty string is contained in any text, so rows that expect no output need a check of
    // their own.
    if (output.isEmpty())
        QVERIFY2(text.isEmpty(), qPrintable(text));
    else
        QVERIFY2(text.contains(output), qPrintable(text));
}

// Phone files are opened by bare name in the current folder, so a path on the command line
// must move there, or the first dialer would list the file and then fail to open it.
void TestInfo::commandLineEntersFolderOfFile() {
    const QString before = QDir::currentPath();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("phones")));
    const QString phones = QDir(dir.path()).filePath(QStringLiteral("phones"));
    QString fileArgument;
    QCOMPARE(HandleCommandLine({"callnest", phones + "/*.svm"}, &fileArgument), -1);
    // The folder is split off and entered, and the pattern is kept as it is for the dialer to
    // expand there.
    QCOMPARE(fileArgument, QStringLiteral("*.svm"));
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
             QFileInfo(phones).canonicalFilePath());

    // A folder that does not exist leaves the argument to the usual "no files" message.
    const QString missing = dir.path() + QStringLiteral("/nowhere/bank.svm");
    QCOMPARE(HandleCommandLine({"callnest", missing}, &fileArgument), -1);
    QCOMPARE(fileArgument, missing);

    // The desktop hands a phone file over as a file: URL.
    QDir::setCurrent(dir.path());
    QCOMPARE(HandleCommandLine({"callnest", QUrl::fromLocalFile(phones + "/my bank.svm").toString()},
                               &fileArgument),
             -1);
    QCOMPARE(fileArgument, QStringLiteral("my bank.svm"));
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
             QFileInfo(phones).canonicalFilePath());
    // A file named like a link stays a file.
    QCOMPARE(HandleCommandLine({"callnest", phones + "/tel:5550101.svm"}, &fileArgument), -1);
    // On its own "tel:5550101.svm" would read as a telephone link, so the name comes back with
    // "./" in front, which still names the same file in the folder just entered.
    QCOMPARE(fileArgument, QStringLiteral("./tel:5550101.svm"));
    QDir::setCurrent(before);
}

void TestInfo::desktopFilesValidate_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    // The desktop file is checked in the source tree, while the metainfo of the next row is
    // produced by the build and is taken from the build folder.
    QTest::newRow("desktop file") << "desktop-file-validate"
                                  << QStringList{testsupport::sourcePath(
                                         QStringLiteral("resources/callnest.desktop"))};
    QTest::newRow("metainfo") << "appstreamcli"
                              << QStringList{"validate", "--no-net",
                                             buildDir() + "/org.callnest.Callnest.metainfo.xml"};
}

void TestInfo::desktopFilesValidate() {
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    const QString program = QStandardPaths::findExecutable(tool);
    // A missing validator skips the row, so the tests can run on a machine without these tools.
    if (program.isEmpty()) QSKIP(qPrintable(tool + " is not installed"));
    // Checked first, so that a file that was not built is reported by its path and not as a
    // complaint of the validator.
    QVERIFY2(QFileInfo(arguments.last()).isFile(), qPrintable(arguments.last()));
    QProcess process;
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    // Both streams are gathered, so that a failure shows what the validator said wherever it wrote
    // it.
    const QString said =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(said));
    // desktop-file-validate prints warnings and still succeeds; a warning is a fault here too.
    if (tool == QLatin1String("desktop-file-validate"))
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
}

// The licence, the version and the contact addresses are stated in more than one file.
void TestInfo::metainfoAgreesWithProgram() {
    QFile file(buildDir() + QStringLiteral("/org.callnest.Callnest.metainfo.xml"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString xml = QString::fromUtf8(file.readAll());
    QVERIFY(xml.contains(QLatin1String("<project_license>") + QLatin1String(CallnestLicence) +
                         QLatin1String("</project_license>")));
    QVERIFY(xml.contains(QLatin1String("version=\"" CALLNEST_VERSION "\"")));
    const QString home = QStringLiteral(CALLNEST_HOME_PAGE);
    const QString issues = QStringLiteral(CALLNEST_ISSUES_URL);
    // With no address configured the text searched for is an element with nothing in it, and it
    // must be absent: an empty address leaves the whole element out.
    QCOMPARE(xml.contains(QStringLiteral("<url type=\"homepage\">%1</url>").arg(xmlText(home))),
             !home.isEmpty());
    QCOMPARE(xml.contains(QStringLiteral("<url type=\"bugtracker\">%1</url>").arg(xmlText(issues))),
             !issues.isEmpty());
    // The total rules out further url elements of other types, and elements that are present but
    // were written in another form.
    QCOMPARE(xml.count(QLatin1String("<url ")), int(!home.isEmpty()) + int(!issues.isEmpty()));
    QVERIFY(xml.contains(QLatin1String("<mediatype>application/x-callnest-phone</mediatype>")));
    QFile licence(testsupport::sourcePath(QStringLiteral("LICENSE")));
    QVERIFY(licence.open(QIODevice::ReadOnly));
    QVERIFY(
        licence.readAll().contains("GNU GENERAL PUBLIC LICENSE\n                       Version 3"));
}

// The metainfo made with and without the addresses (packaging/metainfo.cmake, as the build
// runs it): what is not given is left out, what is given is there, and both validate.
void TestInfo::metainfoLeavesOutMissingAddresses_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("issues");
    QTest::addColumn<QString>("screenshots");
    QTest::newRow("none") << ""
                          << ""
                          << "";
    // The issue address holds an "&", which has to be escaped in the XML. The screenshot folder
    // ends with a slash here and without one in the last row; both must give the same picture
    // addresses.
    QTest::newRow("all") << "https://callnest.test"
                         << "https://callnest.test/issues?state=open&sort=new"
                         << "https://callnest.test/shots/";
    QTest::newRow("home page only") << "https://callnest.test"
                                    << ""
                                    << "";
    QTest::newRow("screenshots only") << ""
                                      << ""
                                      << "https://callnest.test/shots";
}

void TestInfo::metainfoLeavesOutMissingAddresses() {
    QFETCH(QString, home);
    QFETCH(QString, issues);
    QFETCH(QString, screenshots);
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty()) QSKIP("cmake is not installed");
    QTemporaryDir out;
    const QString xmlPath = out.filePath(QStringLiteral("org.callnest.Callnest.metainfo.xml"));
    QProcess make;
    // Runs the script without configuring a project. The -D values stand before -P because cmake
    // defines them for the script only in that order.
    make.start(cmake,
               {"-DIN=" + testsupport::sourcePath(
                              QStringLiteral("resources/org.callnest.Callnest.metainfo.xml.in")),
                "-DOUT=" + xmlPath, "-DVERSION=" CALLNEST_VERSION, "-DDATE=2026-12-22",
                QStringLiteral("-DLICENCE=") + QLatin1String(CallnestLicence),
                "-DHOME_PAGE=" + home, "-DISSUES_URL=" + issues, "-DSCREENSHOTS_URL=" + screenshots,
                "-P", testsupport::sourcePath(QStringLiteral("packaging/metainfo.cmake"))});
    QVERIFY(make.waitForFinished(30000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    QFile file(xmlPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    QCOMPARE(xml.contains(QLatin1String("type=\"homepage\">") + xmlText(home) + QLatin1String("<")),
             !home.isEmpty());
    QCOMPARE(
        xml.contains(QLatin1String("type=\"bugtracker\">") + xmlText(issues) + QLatin1String("<")),
        !issues.isEmpty());
    QCOMPARE(xml.count(QLatin1String("<url ")), int(!home.isEmpty()) + int(!issues.isEmpty()));
    // The default screenshot carries an attribute and the other does not, so both spellings are
    // counted together: two when a folder is given, none otherwise.
    QCOMPARE(xml.count(QLatin1String("<screenshot>")) +
                 xml.count(QLatin1String("<screenshot type=\"default\">")),
             screenshots.isEmpty() ? 0 : 2);
    // Exactly one slash must join the folder and the picture's name, whichever way the folder was
    // written.
    if (!screenshots.isEmpty())
        QVERIFY2(xml.contains(QLatin1String(">https://callnest.test/shots/dialer.png<")),
                 qPrintable(xml));
    QVERIFY(!xml.contains(u'@')); // every placeholder of the template was filled

    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    // Comes after the checks of the text, so those have already been made when the validator is
    // not installed.
    if (appstream.isEmpty()) QSKIP("appstreamcli is not installed");
    QProcess validate;
    validate.start(appstream, {"validate", "--no-net", xmlPath});
    QVERIFY(validate.waitForFinished(30000));
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
             (validate.readAllStandardOutput() + validate.readAllStandardError()).constData());
}

// These tests show widgets, so they need the full application object and a display platform, which
// the core application alone would not give.
QTEST_MAIN(TestInfo)
#include "test_info.moc"
