#pragma once
// The help viewer of the running program: a window on the HTML help shipped with it, with
// contents, back and forward. The program asks for its help file by the name "CalNst.Hlp";
// any name ending in .hlp means this HTML help. A help context number leads to the page that
// holds the anchor "context-<number>"; 0, 1 and numbers without a topic show the contents.
#include "ui/desktop/helpviewer.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class QDir;
class QTextBrowser;
class QAction;

class HelpWindow : public QWidget, public HelpViewer {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showHelp(const QString& helpFile, int context) override;

    // The contents page, as a name FindProgramFile looks up.
    static QString contentsPageName();
    // The page and anchor of a help context in the help folder holding contentsPage; the
    // contents page itself for 0, 1 and numbers that no page carries.
    static QUrl topicUrl(const QString& contentsPage, int context);

    QTextBrowser* browser() const { return m_browser; }
    QAction* contentsAction() const { return m_contents; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }

private:
    void goWithModalWindow();
    void placeOnScreen();
    void showMissingHelp(const QString& helpFile);
    void useStyleSheetOf(const QDir& folder);
    void updateTitle();

    QTextBrowser* m_browser = nullptr;
    QAction* m_contents = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QUrl m_home;
    bool m_placed = false;
};

// The help window is made when help is first asked for: most runs never open it, and the
// program starts faster without it.
class LazyHelpViewer : public HelpViewer {
public:
    void showHelp(const QString& helpFile, int context) override {
        if (!m_window) m_window = std::make_unique<HelpWindow>();
        m_window->showHelp(helpFile, context);
    }
    HelpWindow* window() const { return m_window.get(); }

private:
    std::unique_ptr<HelpWindow> m_window;
};
