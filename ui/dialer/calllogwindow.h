#pragma once
// fmCallLog (Modem > Call Log): the calls of the call log, newest first, with what each sent.
// A call can be made again from here: Redial dials its service, Repeat Path dials it and goes
// straight along the entries the call sent. The dialer that opened it carries the requests out.
#include "core/calllog.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QPushButton;
class QTreeWidget;

class fmCallLog : public QDialog {
    Q_OBJECT
public:
    // At most this many calls are read and shown.
    static constexpr int MaxCalls = 5000;

    explicit fmCallLog(CallLog log, QWidget* parent = nullptr);

    // Reads the log again (a call ended meanwhile); the selected call stays selected.
    void reload();
    // Why the last call could not be written to the log (said below the list); empty once a
    // call has been.
    void setWriteFailure(const QString& reason);
    const QVector<CallRecord>& calls() const { return m_contents.calls; }
    int skippedLines() const { return m_contents.skippedLines; }
    // The selected call's row, -1 when none.
    int currentCall() const;

    // "1:05": minutes and seconds; hours too from an hour on ("1:02:03").
    static QString lengthText(qint64 seconds);
    // The entries as the list shows them: "Accounts (1), PIN (••••)".
    static QString entriesText(const QVector<LoggedEntry>& entries);

    QTreeWidget* callList() const { return lvCalls; }
    // What is said below the list: how many calls, what could not be read or written.
    QLabel* infoLabel() const { return lblInfo; }
    QPushButton* redialButton() const { return btRedial; }
    QPushButton* repeatButton() const { return btRepeat; }
    QPushButton* closeButton() const { return btClose; }

signals:
    void redialRequested(const CallRecord& call);
    void repeatRequested(const CallRecord& call);

private:
    void updateButtons();
    void request(bool repeat);

    void showInfo();

    QTreeWidget* lvCalls = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btRedial = nullptr;
    QPushButton* btRepeat = nullptr;
    QPushButton* btClose = nullptr;

    CallLog m_log;
    CallLogContents m_contents;
    QString m_writeFailure;
};
