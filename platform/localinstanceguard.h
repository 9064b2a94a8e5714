#pragma once
// One running copy per user, found through a local socket named after the application
// title and the user: a later copy connects, asks the running one to come to the front and
// ends.
#include "platform/instanceguard.h"

#include <QString>

class QSocketNotifier;

class LocalInstanceGuard : public InstanceGuard {
    Q_OBJECT
public:
    // name: the socket's name; the program passes serverNameFor("Call Nest"), tests a name
    // of their own.
    explicit LocalInstanceGuard(QString name, QObject* parent = nullptr);
    ~LocalInstanceGuard() override;

    bool anotherIsRunning() override;
    void listen() override;

    const QString& name() const { return m_name; }
    bool isListening() const { return m_listenFd >= 0; }
    // The application title with the user's name, so that two users of one machine do not
    // see each other's copy.
    static QString serverNameFor(const QString& appTitle);
    // Where the socket lives: the user's runtime folder, else the temporary folder.
    QString socketPath() const;

private:
    void acceptConnection();
    void answer(int fd);

    QString m_name;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
