#include "ui/info/about.h"

#include "ui/shell/dialogframe.h"
#include "ui/shell/helpcontexts.h"
#include "ui/shell/mainframe.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* addLabel(QVBoxLayout* layout, const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(label);
    return label;
}

QPushButton* addOkButton(QDialog* box, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    layout->addWidget(buttons);
    return ok;
}

QString link(const QString& url) {
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
}

// The box runs its own event loop and is destroyed when it ends, however it was dismissed.
void runModal(QDialog* box) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
}

// Room in a caption bar for the window manager's icon and buttons, beside the caption text.
constexpr int CaptionBarButtons = 160;

// A box no narrower than its whole caption, in a bold caption font (as most title bars use)
// with the buttons beside it. The caption bar shows the title alone: the program sets no
// display name for the window system to add after it.
void fitCaption(QDialog* box, QVBoxLayout* layout) {
    QFont captionFont = box->font();
    captionFont.setBold(true);
    const int caption = QFontMetrics(captionFont).horizontalAdvance(box->windowTitle());
    const QMargins margins = layout->contentsMargins();
    layout->addStrut(caption + CaptionBarButtons - margins.left() - margins.right());
}

// Centred on the main window, and kept on a screen. (The desktop adds the box's title bar only
// once it shows, so the box may sit up to half a title bar off the middle.)
void centreOn(QDialog* box, MainFrame* main) {
    box->adjustSize();
    if (!main) return;
    const QRect frame = main->frameWidget()->frameGeometry();
    QRect at(QPoint(), box->frameSize());
    at.moveCenter(frame.center());
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        at.moveLeft(
            qBound(area.left(), at.left(), qMax(area.left(), area.right() + 1 - at.width())));
        at.moveTop(qBound(area.top(), at.top(), qMax(area.top(), area.bottom() + 1 - at.height())));
    }
    box->move(at.topLeft());
}

} // namespace

fmAbout::fmAbout(QWidget* parent) : QDialog(parent) {
    UseDialogFrame(this);
    setObjectName(QStringLiteral("fmAbout"));
    setProperty("helpContext", HelpContext::About);
    setWindowTitle(QStringLiteral("About Callnest"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = addLabel(layout, QStringLiteral("Callnest"), "lblTitle");
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = addLabel(
        layout, QStringLiteral("Version %1").arg(QStringLiteral(CALLNEST_VERSION)), "lblVersion");
    lblDescription = addLabel(layout, QString::fromLatin1(CallnestDescription), "lblDescription");
    lblLicence = addLabel(layout,
                          QStringLiteral("Free software under the GNU General Public License, "
                                         "version 3 or any later version (%1). It comes with no "
                                         "warranty.")
                              .arg(QString::fromLatin1(CallnestLicence)),
                          "lblLicence");
    btnOK = addOkButton(this, layout);
    fitCaption(this, layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

fmSupport::fmSupport(QWidget* parent, const QString& homePage, const QString& issuesUrl)
    : QDialog(parent) {
    UseDialogFrame(this);
    setObjectName(QStringLiteral("fmSupport"));
    setProperty("helpContext", HelpContext::About);
    setWindowTitle(QStringLiteral("Callnest Support"));
    auto* layout = new QVBoxLayout(this);
    addLabel(layout,
             QStringLiteral("Help > Contents answers most questions about setting up the modem "
                            "and making phone files."),
             "lblIntro");
    const QString home = homePage.trimmed();
    const QString issues = issuesUrl.trimmed();
    if (!home.isEmpty())
        lblHomePage = addLabel(layout, QStringLiteral("Home page: ") + link(home), "lblHomePage");
    if (!issues.isEmpty()) {
        lblIssues =
            addLabel(layout, QStringLiteral("Report a problem: ") + link(issues), "lblIssues");
        lblReport = addLabel(
            layout,
            QStringLiteral("Please name the version (Callnest %1), your modem, and the message "
                           "the program showed.")
                .arg(QStringLiteral(CALLNEST_VERSION)),
            "lblReport");
    }
    for (QLabel* label : {lblHomePage, lblIssues})
        if (label) label->setOpenExternalLinks(true);
    btnOK = addOkButton(this, layout);
    fitCaption(this, layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAboutBox(MainFrame* main) {
    auto* box = new fmAbout(main ? main->frameWidget() : nullptr);
    centreOn(box, main);
    runModal(box);
}

void ShowSupportBox(MainFrame* main) {
    auto* box = new fmSupport(main ? main->frameWidget() : nullptr);
    centreOn(box, main);
    runModal(box);
}
