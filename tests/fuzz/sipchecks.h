#pragma once
// What the SIP fuzz target checks, shared with the SIP line's test that runs its kept inputs
// under CTest. Input layout: the account as the user typed it, a NUL, then a service's number.
#include "line/sip/sipuri.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace sipchecks {

inline bool isPause(QChar c) {
    return c == QLatin1Char(',') || c.toUpper() == QLatin1Char('W') || c == QLatin1Char('@');
}

// Empty when all went well, else what went wrong.
inline QString checkSipInput(const QByteArray& input) {
    const qsizetype nul = input.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? input : input.left(nul));
    const QString number = nul < 0 ? QString() : QString::fromUtf8(input.mid(nul + 1));

    SipAccount account;
    QString why;
    const bool ok = ParseSipAccount(text, &account, &why);
    if (ok != why.isEmpty()) return QStringLiteral("a refusal must say why, and only a refusal");
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]*$"));
    static const QRegularExpression user(QStringLiteral("^[!#-9=A-Z_a-z~]+$"));
    if (ok) {
        if (!host.match(account.host).hasMatch())
            return QStringLiteral("host taken with other characters: ") + account.host;
        if (!user.match(account.user).hasMatch())
            return QStringLiteral("user taken with other characters: ") + account.user;
        if (account.port < 0 || account.port > 65535) return QStringLiteral("port out of range");
        // What was taken reads back the same when written out.
        QString again = QStringLiteral("sip:") + account.user + QLatin1Char('@') + account.host;
        if (account.port > 0) again += QLatin1Char(':') + QString::number(account.port);
        SipAccount back;
        if (!ParseSipAccount(again, &back) || back.user != account.user ||
            back.host != account.host || back.port != account.port)
            return QStringLiteral("the account does not read back: ") + again;
    }

    const SipAccount target = ok ? account : SipAccount{"u", "127.0.0.1", 5060};
    const QString uri = SipUriForNumber(number, target);
    if (!uri.isEmpty()) {
        // Nothing from the number reaches the URI but dial characters: no parameter, header or
        // second address can be smuggled in.
        static const QRegularExpression shape(
            QStringLiteral("^sip:\\+?(?:[0-9*]|%23)+@([A-Za-z0-9.-]+)(?::([0-9]+))?$"));
        const QRegularExpressionMatch m = shape.match(uri);
        if (!m.hasMatch()) return QStringLiteral("a URI of another shape: ") + uri;
        if (m.captured(1) != target.host ||
            (m.captured(2).isEmpty() ? 0 : m.captured(2).toInt()) != target.port)
            return QStringLiteral("the URI is not at the account's host: ") + uri;
        SipAccount called;
        if (!ParseSipAccount(uri, &called))
            return QStringLiteral("the URI is not one the line would take: ") + uri;
    }
    const QString tones = SipTonesAfterNumber(number);
    if (!number.endsWith(tones)) return QStringLiteral("the tones are not the number's end");
    if (!tones.isEmpty() && !isPause(tones.front()))
        return QStringLiteral("the tones do not start at a pause");
    if (number.left(number.size() - tones.size()).contains(QRegularExpression("[,@wW]")))
        return QStringLiteral("the tones start after the first pause");
    return QString();
}

} // namespace sipchecks
