#pragma once
// Message boxes, the Open / Save As file dialogs and the password question. The real implementation
// uses Qt's widgets; the scripted one answers from a queue and records what was asked, for tests.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The buttons, icons and answers of a message box, with the numbers the program has always
// used for them.
enum class MsgButtons {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    // Yes and No with No the default: a question whose safe answer is No.
    YesNoDefaultNo = 4 + 256
};
enum class MsgIcon { None = 0, Stop = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

namespace FileDialogFlags {
constexpr int ReadOnly = 1;
constexpr int OverwritePrompt = 2;
constexpr int HideReadOnly = 4;
constexpr int NoValidate = 256;
constexpr int FileMustExist = 4096;
} // namespace FileDialogFlags

// What a file dialog is asked to show; fileName is the preset name on the way in.
struct FileDialogRequest {
    int action = 1; // 1 Open, 2 Save As
    QString title;
    QString filter; // "Description|pattern|Description|pattern|"
    int filterIndex = 1;
    QString defaultExt;
    int flags = 0;
    QString fileName;
    QString directory; // where the dialog starts; empty: the current directory
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a message box and returns the button chosen.
    virtual MsgAnswer messageBox(QWidget* parent, const QString& text, const QString& title,
                                 MsgButtons buttons, MsgIcon icon) = 0;
    // Shows a file dialog; returns the full path chosen, or an empty string when cancelled.
    // A default extension is appended to a name typed without one, and Save As asks before
    // overwriting when the flags say so.
    virtual QString fileDialog(QWidget* parent, const FileDialogRequest& request) = 0;
    // Asks for a password, its characters hidden as typed; text says what it is for. Nothing
    // when the user cancels; an empty password is an answer too.
    virtual std::optional<QString> askPassword(QWidget* parent, const QString& text,
                                               const QString& title) = 0;
};

// Converts the "Description|pattern|..." filter text to the filter list Qt's dialogs take:
// "Phone Files (*.SVM)|*.svm|All Files (*.*)|*.*|" gives "Phone Files (*.svm *.SVM)" and
// "All Files (*)". File names are case-sensitive here, so a pattern matches its lower- and
// upper-case spelling, and "*.*" matches names without a dot too. A description without a
// pattern is dropped.
QStringList qtFilters(const QString& filter);

// The answer a box gives when it is closed without a button (Escape, the close box): Cancel
// where there is one, No for Yes/No, Abort for Abort/Retry/Ignore, Ok for an Ok box.
MsgAnswer closeAnswer(MsgButtons buttons);
