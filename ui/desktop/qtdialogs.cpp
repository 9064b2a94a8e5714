/*
 * Asks the user things through modal Qt boxes: messages, file names and passwords, each call
 * returning once there is an answer. A message box rests on two tables that must agree, the
 * buttons of each set with their answers, and the answer that closing stands for. For files,
 * configure turns the request into dialog settings, rewriting its filter string for Qt, and
 * fileDialog then runs the dialog and matches the chosen name to a file already there.
 */
#include "ui/desktop/qtdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// One pattern in both spellings; "*.*" is every name, with or without a dot.
QStringList qtPatterns(const QString& pattern) {
    // Each pattern goes in as written, in lower case and in upper case, without repeats, for
    // places where names are matched by case. "*.svm; *.*" gives "*.svm", "*.SVM" and "*": the
    // blank is trimmed, and "*" has no letters, so its three spellings become one.
    QStringList out;
    for (QString p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        for (const QString& spelling : {p, p.toLower(), p.toUpper()})
            if (!spelling.isEmpty() && !out.contains(spelling)) out.append(spelling);
    }
    return out;
}

// The description without the pattern list it usually ends with: Qt's dialog shows the
// patterns it filters by itself.
QString bareDescription(const QString& description) {
    // Takes off just the last group in parentheses: "Phones (old) (*.svm)" becomes "Phones (old)".
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString bare = description;
    bare.remove(trailingPatterns);
    // A description that is nothing but "(*.svm)" is kept, so that the filter still has a name.
    return bare.isEmpty() ? description.trimmed() : bare.trimmed();
}

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

// The order matters: messageBox makes the first button the default, or the last one for
// YesNoDefaultNo. Each set must also contain the answer closeAnswer gives for it, or no escape
// button is set.
QList<ButtonAnswer> buttonsOf(MsgButtons buttons) {
    using B = QMessageBox;
    switch (buttons) {
    case MsgButtons::OkCancel:
        return {{B::Ok, MsgAnswer::Ok}, {B::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{B::Abort, MsgAnswer::Abort},
                {B::Retry, MsgAnswer::Retry},
                {B::Ignore, MsgAnswer::Ignore}};
    case MsgButtons::YesNoCancel:
        return {{B::Yes, MsgAnswer::Yes}, {B::No, MsgAnswer::No}, {B::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo:
        return {{B::Yes, MsgAnswer::Yes}, {B::No, MsgAnswer::No}};
    case MsgButtons::RetryCancel:
        return {{B::Retry, MsgAnswer::Retry}, {B::Cancel, MsgAnswer::Cancel}};
    default:
        return {{B::Ok, MsgAnswer::Ok}};
    }
}

QMessageBox::Icon iconOf(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Stop:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The dialog appends the default extension in its own spelling ("bank" becomes "bank.SVM");
// where file names are case-sensitive the file to open may be spelled "bank.svm". An existing
// file whose name differs only in case is then the one meant.
QString existingSpelling(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return path;
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    QStringList matches;
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) matches.append(name);
    // Only a single candidate is taken. With both "bank.svm" and "Bank.svm" there for "bank.SVM",
    // either would be a guess, so the path stays as it was.
    return matches.size() == 1 ? dir.filePath(matches.first()) : path;
}

} // namespace

// The filter holds pairs of description and patterns, separated by bars. "Phones (*.svm)|*.svm|All
// files|*.*" splits into four parts and gives "Phones (*.svm *.SVM)" and "All files (*)". A last
// description with no patterns after it is dropped by the loop's bound.
QStringList qtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = qtPatterns(parts[i + 1]);
        if (patterns.isEmpty()) continue;
        filters.append(QStringLiteral("%1 (%2)").arg(bareDescription(parts[i]),
                                                     patterns.join(QLatin1Char(' '))));
    }
    return filters;
}

// Without a Cancel button, closing counts as No, Abort or Ok, depending on the set.
MsgAnswer closeAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo:
        return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore:
        return MsgAnswer::Abort;
    default:
        return MsgAnswer::Ok;
    }
}

MsgAnswer QtDialogs::messageBox(QWidget* parent, const QString& text, const QString& title,
                                MsgButtons buttons, MsgIcon icon) {
    QMessageBox box(iconOf(icon), title, text, QMessageBox::NoButton, parent);
    const QList<ButtonAnswer> answers = buttonsOf(buttons);
    QList<QAbstractButton*> added;
    for (const ButtonAnswer& a : answers)
        added.append(box.addButton(a.button));
    box.setDefaultButton(qobject_cast<QPushButton*>(
        buttons == MsgButtons::YesNoDefaultNo ? added.last() : added.first()));
    const MsgAnswer onClose = closeAnswer(buttons);
    for (qsizetype i = 0; i < answers.size(); ++i)
        if (answers[i].answer == onClose) box.setEscapeButton(added[i]);
    box.exec();
    // The index works for both lists because the buttons were added in the order of answers. A box
    // that ended without one of them gives -1 and so the closing answer.
    const qsizetype chosen = added.indexOf(box.clickedButton());
    return chosen < 0 ? onClose : answers[chosen].answer;
}

// Order counts here: the filters must be in place before one can be selected, and the directory
// before the file name, which may come without a path.
void QtDialogs::configure(QFileDialog& dialog, const FileDialogRequest& request) {
    const bool save = request.action == 2;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const bool mustExist = !save && (request.flags & FileDialogFlags::FileMustExist);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     !(request.flags & FileDialogFlags::OverwritePrompt));
    dialog.setDefaultSuffix(request.defaultExt);
    const QStringList filters = qtFilters(request.filter);
    dialog.setNameFilters(filters);
    // The request counts filters from 1, so 2 selects filters[1]; an index outside the list, 0
    // included, leaves the dialog's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    dialog.setDirectory(request.directory.isEmpty() ? QDir::currentPath() : request.directory);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
}

QString QtDialogs::fileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    configure(dialog, request);
    // Answering No to the replace question goes round again and shows the same dialog; cancelling
    // the dialog leaves with an empty string.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return QString();
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return QString();
        const QString existing = existingSpelling(chosen.first());
        // The dialog has asked about an exact name already. A name that differs from an
        // existing phone file only in case is that file too (the folder lists both as one
        // service), so Save As replaces it, asking first like any overwrite.
        if (request.action != 2 || existing == chosen.first() ||
            !(request.flags & FileDialogFlags::OverwritePrompt))
            return QDir::toNativeSeparators(existing);
        const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(existing).fileName());
        if (QMessageBox::warning(&dialog, dialog.windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes)
            return QDir::toNativeSeparators(existing);
    }
}

// Cancelling gives nullopt, while accepting an empty field gives an empty string, so a caller can
// tell the two apart.
std::optional<QString> QtDialogs::askPassword(QWidget* parent, const QString& text,
                                              const QString& title) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    // Nothing of what is typed may reach the desktop's input history or a screen reader.
    dialog.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}
