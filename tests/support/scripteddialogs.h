#pragma once
// Dialogs for tests: answers come from queues, and every request is recorded so that a test
// can check the texts, titles, buttons and icons the program asked for.
#include "ui/desktop/dialogs.h"

#include <QList>
#include <optional>

struct MessageBoxRequest {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

class ScriptedDialogs : public Dialogs {
public:
    MsgAnswer messageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override;
    QString fileDialog(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> askPassword(QWidget* parent, const QString& text,
                                       const QString& title) override;

    // The next message box gives this answer.
    void queueAnswer(MsgAnswer answer) { m_answers.append(answer); }
    // With the queue empty a box gives this answer; unset, it gives what closing the box
    // gives (closeAnswer(): Ok for an Ok box, Cancel for Yes/No/Cancel).
    void setDefaultAnswer(std::optional<MsgAnswer> answer) { m_defaultAnswer = answer; }
    // The next file dialog returns this path; an empty string stands for Cancel, and so does
    // an empty queue.
    void queueFile(const QString& path) { m_files.append(path); }
    // The next password question gets this answer; nothing stands for Cancel, and so does an
    // empty queue.
    void queuePassword(std::optional<QString> answer) { m_passwords.append(answer); }

    const QList<MessageBoxRequest>& messages() const { return m_messages; }
    const QList<FileDialogRequest>& fileRequests() const { return m_fileRequests; }
    // The texts of the password questions asked.
    const QStringList& passwordRequests() const { return m_passwordRequests; }
    qsizetype pendingAnswers() const { return m_answers.size(); }
    qsizetype pendingFiles() const { return m_files.size(); }
    void clearRecords();

private:
    QList<MsgAnswer> m_answers;
    std::optional<MsgAnswer> m_defaultAnswer;
    QList<QString> m_files;
    QList<MessageBoxRequest> m_messages;
    QList<FileDialogRequest> m_fileRequests;
    QList<std::optional<QString>> m_passwords;
    QStringList m_passwordRequests;
};
