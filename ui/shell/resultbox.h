#pragma once
// The hidden result box: the text of the last modem answer or serial event. No one ever sees
// it, so it holds its text without a widget: a command's round trip then costs no text layout.
#include <QObject>
#include <QString>

class ResultBox : public QObject {
    Q_OBJECT
public:
    explicit ResultBox(const QString& text, QObject* parent = nullptr)
        : QObject(parent), m_text(text) {}
    const QString& text() const { return m_text; }
    void setText(const QString& text) {
        if (text == m_text) return;
        m_text = text;
        emit textChanged(m_text);
    }
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};
