/*
 * Builds the About and Support boxes and runs each one modally. The two constructors stack their
 * labels through addLabel, finish with the shared OK button and fix the window to the size of its
 * layout. The Show functions create the box on the heap, settle its size, place it and hand it to
 * runModal, which blocks until the box is dismissed. Placement has to come after sizing, because
 * both ways of placing a box compute with its size.
 */
#include "info/about.h"

#include "shell/helpcontexts.h"
#include "shell/mainframe.h"
#include "shell/twips.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The text interaction flags let the user select and copy the text as well as follow links in it.
// The label gets its parent through the layout, so the dialog deletes it.
QLabel* addLabel(QVBoxLayout* layout, const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(label);
    return label;
}

// The returned button belongs to the button box, so callers keep the pointer but must not delete
// it.
QPushButton* addOkButton(QDialog* box, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    layout->addWidget(buttons);
    return ok;
}

// Escaping keeps a quote or ampersand in the address from breaking the markup; the one argument
// fills both the target and the visible text.
QString link(const QString& url) {
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
}

// The box runs its own event loop and is destroyed when it ends, however it was dismissed.
void runModal(QDialog* box) {
    // With this attribute exec() deletes the box on return, so it must come from new and the
    // caller must not touch it afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
}

// Keeps a stored position on a screen: the settings may come from another monitor layout.
QPoint onScreen(QPoint pos, QSize size) {
    // screenAt gives null for a point on no screen, for example after a monitor was unplugged.
    const QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return pos;
    const QRect area = screen->availableGeometry();
    // With an area from 0 to 1919 and a box 400 wide, a stored x of 3000 becomes 1519. The qMax
    // keeps the upper bound from falling below the lower one when the box is larger than the
    // screen; its top left corner then stays visible.
    pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - size.width())));
    pos.setY(qBound(area.top(), pos.y(), qMax(area.top(), area.bottom() - size.height())));
    return pos;
}

} // namespace

fmAbout::fmAbout(QWidget* parent) : QDialog(parent) {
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

fmSupport::fmSupport(QWidget* parent, const QString& homePage, const QString& issuesUrl)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmSupport"));
    setProperty("helpContext", HelpContext::About);
    setWindowTitle(QStringLiteral("Callnest Support"));
    auto* layout = new QVBoxLayout(this);
    addLabel(layout,
             QStringLiteral("Help > Contents answers most questions about setting up the modem "
                            "and making phone files."),
             "lblIntro");
    // Trimming makes an address of blanks count as empty.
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
    // Without this setting a clicked link only emits a signal and opens no browser. Labels left
    // out above are still null here.
    for (QLabel* label : {lblHomePage, lblIssues})
        if (label) label->setOpenExternalLinks(true);
    btnOK = addOkButton(this, layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAboutBox(MainFrame* main) {
    auto* box = new fmAbout(main ? main->frameWidget() : nullptr);
    const QPoint stored(
        twips(main ? main->ReadIniInt(QStringLiteral("General"), QStringLiteral("Left"), 10) : 10),
        twips(main ? main->ReadIniInt(QStringLiteral("General"), QStringLiteral("Top"), 10) : 10));
    box->adjustSize();
    box->move(onScreen(stored, box->frameSize()));
    runModal(box);
}

void ShowSupportBox(MainFrame* main) {
    auto* box = new fmSupport(main ? main->frameWidget() : nullptr);
    if (main) {
        // For a main window centred at (800, 500) and a box of 400 by 200, whose own centre is
        // (199, 99), the box goes to (601, 401).
        box->adjustSize();
        box->move(main->frameWidget()->frameGeometry().center() - box->rect().center());
    }
    runModal(box);
}
