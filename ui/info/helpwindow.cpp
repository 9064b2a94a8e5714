#include "ui/info/helpwindow.h"

#include "core/programdirs.h"
#include "core/regularfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A help page, its style sheet or a picture on it is at most this big; anything bigger, and a
// folder, device or FIFO in a page's place, is not read (a FIFO would block, a device never
// end).
constexpr qint64 MaxHelpFileSize = 4 * 1024 * 1024;

// Finds the page of the help folder that carries the anchor of a context number.
QString pageWithAnchor(const QDir& folder, const QString& anchor) {
    const QRegularExpression pattern(
        QStringLiteral("\\b(?:name|id)\\s*=\\s*\"%1\"").arg(QRegularExpression::escape(anchor)));
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& page : pages) {
        const RegularFileRead read = ReadRegularFile(folder.filePath(page), MaxHelpFileSize);
        if (read.ok() && pattern.match(QString::fromUtf8(read.data)).hasMatch())
            return folder.filePath(page);
    }
    return QString();
}

// Pages and pictures are read only from regular files of a sensible size. A page that cannot be
// read says so, naming its file.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        QUrl url = name;
        if (url.isRelative() && source().isValid()) url = source().resolved(name);
        if (!url.isLocalFile()) return QTextBrowser::loadResource(type, name);
        const QString path = url.toLocalFile();
        const RegularFileRead read = ReadRegularFile(path, MaxHelpFileSize);
        if (read.ok()) return read.data;
        if (type != QTextDocument::HtmlResource) return QVariant();
        const QString problem =
            RegularFileProblem(QDir::toNativeSeparators(path), read, MaxHelpFileSize);
        return QStringLiteral("<h1>Help page not shown</h1><p>%1.</p>")
            .arg(problem.toHtmlEscaped());
    }
};

QString resolveHelpFile(const QString& helpFile) {
    const QString name =
        QFileInfo(helpFile).suffix().compare(QLatin1String("hlp"), Qt::CaseInsensitive) == 0
            ? HelpWindow::contentsPageName()
            : helpFile;
    if (QFileInfo(name).isAbsolute()) return IsRegularFile(name) ? name : QString();
    return FindProgramFile(name);
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("helpWindow"));
    resize(720, 600);
    auto* tools = new QToolBar(this);
    m_contents = tools->addAction(QStringLiteral("&Contents"));
    m_back = tools->addAction(QStringLiteral("&Back"));
    m_forward = tools->addAction(QStringLiteral("&Forward"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new HelpBrowser(this);
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);

    connect(m_contents, &QAction::triggered, this, [this] {
        if (m_home.isValid()) m_browser->setSource(m_home);
    });
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
    updateTitle();
}

QString HelpWindow::contentsPageName() {
    return QStringLiteral("help/index.html");
}

QUrl HelpWindow::topicUrl(const QString& contentsPage, int context) {
    QUrl url = QUrl::fromLocalFile(contentsPage);
    if (context <= 1) return url;
    const QString anchor = QStringLiteral("context-%1").arg(context);
    const QString page = pageWithAnchor(QFileInfo(contentsPage).dir(), anchor);
    if (page.isEmpty()) return url;
    url = QUrl::fromLocalFile(page);
    url.setFragment(anchor);
    return url;
}

// Help asked for from a modal dialog (F1 in the setup dialog or the About box) must be usable
// while the dialog waits. A window the dialog leads is not blocked by it; whether a window is
// blocked is settled as it shows, so a window already shown shows again.
void HelpWindow::goWithModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* lead = modal && modal != this ? modal->windowHandle() : nullptr;
    winId();
    QWindow* own = windowHandle();
    if (!own || own->transientParent() == lead) return;
    if (isVisible()) hide();
    own->setTransientParent(lead);
}

// The first time it opens, whole on the screen of the window it helps with and in its middle:
// left to the window manager, a tall help window was placed with its foot below the screen.
void HelpWindow::placeOnScreen() {
    m_placed = true;
    QWidget* lead = QApplication::activeWindow();
    QScreen* screen = lead ? lead->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // Room for the window manager's frame around it.
    const QSize frame(16, 48);
    resize(size().boundedTo(room.size() - frame));
    QRect placed(QPoint(), size() + frame);
    placed.moveCenter(room.center());
    move(placed.topLeft());
}

void HelpWindow::showHelp(const QString& helpFile, int context) {
    goWithModalWindow();
    if (!m_placed) placeOnScreen();
    // Shown first: the browser scrolls to an anchor with the size it has at that moment.
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    const QString contents = resolveHelpFile(helpFile);
    if (contents.isEmpty()) {
        showMissingHelp(helpFile);
        return;
    }
    m_home = QUrl::fromLocalFile(contents);
    useStyleSheetOf(QFileInfo(contents).dir());
    m_browser->setSource(topicUrl(contents, context));
}

// The pages' look lives in one style sheet beside them; the browser applies it to every page.
void HelpWindow::useStyleSheetOf(const QDir& folder) {
    const RegularFileRead css =
        ReadRegularFile(folder.filePath(QStringLiteral("help.css")), MaxHelpFileSize);
    if (css.ok()) m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.data));
}

void HelpWindow::showMissingHelp(const QString& helpFile) {
    m_home = QUrl();
    QString folders;
    for (const QString& dir : ProgramDataDirs())
        folders += QStringLiteral("<li>%1</li>").arg(QDir::toNativeSeparators(dir).toHtmlEscaped());
    m_browser->setHtml(QStringLiteral("<h1>Help not found</h1><p>The help of Callnest (%1) was "
                                      "not found. It is looked for in the folder help of:</p>"
                                      "<ul>%2</ul><p>Reinstalling the program puts it back.</p>")
                           .arg(helpFile.toHtmlEscaped(), folders));
    updateTitle();
}

void HelpWindow::updateTitle() {
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Callnest Help")
                                   : QStringLiteral("Callnest Help - ") + title);
}
