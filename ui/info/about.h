#pragma once
// The About and Support boxes of the Help menus: modal, each closes itself when dismissed
// (its OK button, Escape or its close box) and is gone once the call returns.
#include <QDialog>
#include <QString>

class MainFrame;
class QLabel;
class QPushButton;

// The program's name, version, what it does and its licence.
class fmAbout : public QDialog {
    Q_OBJECT
public:
    explicit fmAbout(QWidget* parent = nullptr);
    QPushButton* okButton() const { return btnOK; }

private:
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblLicence = nullptr;
    QPushButton* btnOK = nullptr;
};

// Where to find the project and where to report a problem. The addresses are the build's
// (CALLNEST_HOME_PAGE, CALLNEST_ISSUES_URL); an empty or blank one leaves its line out and
// its label null (lblReport, what to name in a report, goes with the issue tracker).
class fmSupport : public QDialog {
    Q_OBJECT
public:
    explicit fmSupport(QWidget* parent = nullptr,
                       const QString& homePage = QStringLiteral(CALLNEST_HOME_PAGE),
                       const QString& issuesUrl = QStringLiteral(CALLNEST_ISSUES_URL));
    // Null where the address is left out.
    QLabel* homePageLabel() const { return lblHomePage; }
    QLabel* issuesLabel() const { return lblIssues; }
    QLabel* reportLabel() const { return lblReport; }
    QPushButton* okButton() const { return btnOK; }

private:
    QLabel* lblHomePage = nullptr;
    QLabel* lblIssues = nullptr;
    QLabel* lblReport = nullptr;
    QPushButton* btnOK = nullptr;
};

// Text shared by the About box, the desktop metadata and --help.
inline constexpr const char* CallnestDescription =
    "A dialing assistant for automated telephone services, driving a voice modem.";
inline constexpr const char* CallnestLicence = "GPL-3.0-or-later";

// Shows the About box modally, centred on the main window.
void ShowAboutBox(MainFrame* main);
// Shows the Support box modally, centred on the main window.
void ShowSupportBox(MainFrame* main);
