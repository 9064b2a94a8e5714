/*
 * Answers the program's dialogs from queues without showing a window, first recording each request
 * so that a test can check it later.
 */
#include "support/scripteddialogs.h"

MsgAnswer ScriptedDialogs::messageBox(QWidget*, const QString& text, const QString& title,
                                      MsgButtons buttons, MsgIcon icon) {
    m_messages.append({text, title, buttons, icon});
    if (!m_answers.isEmpty()) return m_answers.takeFirst();
    // The queue comes first, then the default answer, then closeAnswer() for these buttons.
    return m_defaultAnswer.value_or(closeAnswer(buttons));
}

QString ScriptedDialogs::fileDialog(QWidget*, const FileDialogRequest& request) {
    m_fileRequests.append(request);
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

std::optional<QString> ScriptedDialogs::askPassword(QWidget*, const QString& text, const QString&) {
    m_passwordRequests.append(text);
    return m_passwords.isEmpty() ? std::nullopt : m_passwords.takeFirst();
}

// Clears the records alone; queued answers and the default answer stay in force.
void ScriptedDialogs::clearRecords() {
    m_messages.clear();
    m_fileRequests.clear();
    m_passwordRequests.clear();
}
