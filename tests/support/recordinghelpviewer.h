#pragma once
// A help viewer for tests: remembers each request instead of opening a window.
#include "ui/desktop/helpviewer.h"

#include <QList>

class RecordingHelpViewer : public HelpViewer {
public:
    struct Request {
        QString helpFile;
        int context = 0;
        bool operator==(const Request&) const = default;
    };
    void showHelp(const QString& helpFile, int context) override {
        m_requests.append({helpFile, context});
    }
    const QList<Request>& requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    QList<Request> m_requests;
};
