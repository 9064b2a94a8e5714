#pragma once
#include <QObject>
#include <QString>

// Keeps the program to one running copy per user. A later copy hands its phone file to the
// running one and ends.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when another copy already runs: that copy is then asked to open fileToOpen (made
    // absolute against the current folder) in a new dialer, or a phone link given as
    // fileToOpen, or, for an empty name, to come to the front. False when this copy is the one that runs; it answers later copies from now on.
    virtual bool anotherIsRunning(const QString& fileToOpen) = 0;
    bool anotherIsRunning() { return anotherIsRunning(QString()); }
    // Starts answering later copies, if anotherIsRunning has not made this copy the one.
    virtual void listen() = 0;
    // Why this copy cannot keep others from running (say, its folder could be used by other
    // users), for the program to tell; empty when all is well.
    virtual QString problem() const { return QString(); }
signals:
    void raiseRequested();
    // A later copy's file, as an absolute path.
    void openRequested(const QString& path);
    // A later copy's phone link (IsPhoneLink, core/linkscheme.h), as it was given.
    void linkRequested(const QString& link);
};
