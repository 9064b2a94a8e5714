// What every child window shares: the Window menu's arrangements and window list.
#include "ui/app/mainwindow.h"
#include "ui/dialer/phone.h"
#include "support/scripteddialogs.h"
#include "support/manualclock.h"
#include "support/testsupport.h"

#include <QMdiArea>
#include <QMenu>
#include <QTest>

// Each test starts its own harness with two dialers open on one phone file, then drives the
// windows through the second dialer's Window menu or through the frame directly. The results are
// read back from the child windows' geometry and from the document area's active window. The
// helper returns the second dialer, and the first is taken from the head of the main window's
// dialer list.
class TestChildForm : public QObject {
    Q_OBJECT
private slots:
    void tileSetsChildrenSideBySide();
    void arrangeLinesUpMinimisedChildren();
    void windowListActivatesChild();

private:
    // A main window with two dialers on the same phone file.
    static fmPhone* startTwoDialers(testsupport::Harness& h) {
        // The file has to exist before start, and its name has to be queued before
        // NewDialerWindow, so that the scripted file dialog has an answer ready.
        h.writeFile("a.svm", "\"A\",\"1\",\"standard.abc\",\"buttons.bmp\"\r\n0,\"x\",\"1\",0,0,0,0\r\n");
        fmCalNst* m = h.start();
        h.dialogs().queueFile(h.path("a.svm"));
        m->NewDialerWindow();
        return m->activeDialer();
    }
};

void TestChildForm::tileSetsChildrenSideBySide() {
    testsupport::Harness h;
    fmPhone* second = startTwoDialers(h);
    QVERIFY(second);
    fmPhone* first = h.main()->dialerWindows()[0];
    QVERIFY(first && first != second);
    testsupport::menuItem(second->windowMenu(), QStringLiteral("&Tile"))->trigger();
    const QSize area = h.main()->documentArea()->viewport()->size();
    QCOMPARE(first->geometry().height(), area.height());
    QCOMPARE(second->geometry().height(), area.height());
    // Both halves get a whole number of pixels, so an odd width leaves one over: an area of 641
    // gives two windows of 320, together 640.
    QCOMPARE(first->geometry().width() + second->geometry().width(), area.width() - area.width() % 2);
    QVERIFY(!first->geometry().intersects(second->geometry()));
}

void TestChildForm::arrangeLinesUpMinimisedChildren() {
    testsupport::Harness h;
    fmPhone* second = startTwoDialers(h);
    fmPhone* first = h.main()->dialerWindows()[0];
    first->showMinimized();
    second->showMinimized();
    // Scattered positions, so that neither window already stands where the arrangement should put
    // it.
    first->move(100, 10);
    second->move(200, 40);
    testsupport::frameOf(h.main()).ArrangeChildren(Arrangement::Icons);
    const int bottom = h.main()->documentArea()->viewport()->height();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. In a
    // viewport 400 high, an icon on the lower edge has bottom 399.
    QCOMPARE(first->geometry().bottom() + 1, bottom);
    QCOMPARE(second->geometry().bottom() + 1, bottom);
    QCOMPARE(first->x(), 0);
    QCOMPARE(second->x(), first->width());
}

void TestChildForm::windowListActivatesChild() {
    testsupport::Harness h;
    fmPhone* second = startTwoDialers(h);
    fmPhone* first = h.main()->dialerWindows()[0];
    // The window list is filled in when the menu is about to show. Emitting the signal runs that
    // step without opening a popup.
    emit second->windowMenu()->aboutToShow();
    QList<QAction*> listed;
    for (QAction* item : second->windowMenu()->actions())
        if (item->text().startsWith('&') && item->text().contains("a.svm")) listed << item;
    QCOMPARE(listed.size(), 2);
    // The second dialer was opened last and is active, so its entry bears the check mark.
    // Triggering the other entry must therefore change the active window.
    QVERIFY(listed[1]->isChecked());
    listed[0]->trigger();
    QCOMPARE(h.main()->documentArea()->activeSubWindow(), first);
    // Shown again, the list is rebuilt, not appended to.
    emit second->windowMenu()->aboutToShow();
    // The last 2 are the window entries. Appending them a second time would give 8 actions instead
    // of 6.
    QCOMPARE(second->windowMenu()->actions().size(), 3 + 1 + 2);
}

QTEST_MAIN(TestChildForm)
#include "test_childform.moc"
