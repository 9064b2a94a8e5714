#pragma once
#include <QObject>

// Keeps the program to one running copy per user.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when another copy already runs; that copy is then asked to come to the front.
    virtual bool anotherIsRunning() = 0;
    // Starts answering later copies; emits raiseRequested when one asks.
    virtual void listen() = 0;
signals:
    void raiseRequested();
};
