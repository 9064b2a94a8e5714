/*
 * Checks the SIP account a user types and builds from it the URI for each call. An account string
 * is split into user, host and port; a number is cut at its first pause, the part before it
 * becoming a URI at the account's host and the rest being handed back as tones. Both halves use
 * the same pause test, so they split at the same character. The functions keep no state, and bad
 * input shows as false or an empty string.
 */
#include "line/sip/sipuri.h"

namespace {
bool isPause(QChar c) {
    return c == QLatin1Char(',') || c.toUpper() == QLatin1Char('W') || c == QLatin1Char('@');
}

bool isDialChar(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('*') || c == QLatin1Char('#');
}

bool isHostChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-');
}

// Printable ASCII without the characters that delimit parts of a URI or header. '%' passes, so an
// escaped user name is accepted as typed.
bool isUserChar(QChar c) {
    if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    return !QStringLiteral("<>@:;?\"\\[]{}|^`").contains(c);
}
} // namespace

bool ParseSipAccount(const QString& text, SipAccount* account, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('<')) && t.endsWith(QLatin1Char('>'))) t = t.mid(1, t.size() - 2);
    int scheme = 0;
    if (t.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        scheme = 4;
    else if (t.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        scheme = 5;
    else
        return fail(QStringLiteral("The account must start with sip:"));
    const QString rest = t.mid(scheme);
    // The first '@' ends the user name; a second one stays in the host or port text and is refused
    // there. Both -1 (no '@') and 0 (nothing before it) fail below.
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at <= 0) return fail(QStringLiteral("The account needs a user name before @"));
    const QString user = rest.left(at);
    for (QChar c : user)
        if (!isUserChar(c))
            return fail(QStringLiteral(
                "The account's user name has a character a SIP address cannot hold"));
    QString host = rest.mid(at + 1);
    int port = 0;
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const QString digits = host.mid(colon + 1);
        port = digits.toInt(&ok);
        // toInt accepts a sign, so "+5060" has to be refused separately. All text after the colon
        // must be the number: "sip:bob@host:5060;x=1" leaves "5060;x=1", which fails.
        if (!ok || digits.isEmpty() || port < 1 || port > 65535 ||
            digits.contains(QLatin1Char('+')) || digits.contains(QLatin1Char('-')))
            return fail(QStringLiteral("The account's port must be a number from 1 to 65535"));
        host = host.left(colon);
    }
    if (host.isEmpty() || host.startsWith(QLatin1Char('.')) || host.startsWith(QLatin1Char('-')))
        return fail(QStringLiteral("The account needs a host after @"));
    for (QChar c : host)
        if (!isHostChar(c))
            return fail(QStringLiteral("The account's host is not a host name or address"));
    // Written only after every check, so a refused text leaves the caller's account unchanged;
    // null just checks the text.
    if (account) *account = SipAccount{user, host, port};
    return true;
}

QString SipUriForNumber(const QString& number, const SipAccount& account) {
    QString user;
    for (QChar c : number) {
        if (isPause(c)) break;
        // Spaces, brackets and other letters are skipped, and '+' counts only in front: "+49
        // (0)30-12,5" gives "+4903012".
        if (isDialChar(c) && !(c == QLatin1Char('+') && !user.isEmpty())) user += c;
    }
    // A '+' alone has nothing to dial.
    if (user.isEmpty() || user == QLatin1String("+") || account.host.isEmpty()) return QString();
    // '#' is not allowed bare in a URI's user part.
    user.replace(QLatin1Char('#'), QLatin1String("%23"));
    QString uri = QStringLiteral("sip:") + user + QLatin1Char('@') + account.host;
    if (account.port > 0) uri += QLatin1Char(':') + QString::number(account.port);
    return uri;
}

QString SipTonesAfterNumber(const QString& number) {
    // The result keeps the pause itself in front: "030123,,45#" gives ",,45#".
    for (qsizetype i = 0; i < number.size(); ++i)
        if (isPause(number[i])) return number.mid(i);
    return QString();
}

QString SipEndingText(int code) {
    // 0 means that no SIP status came, so it shares its text with 503. An unlisted code is shown
    // as a number, such as "Call failed (500)".
    switch (code) {
    case 486:
    case 600:
        return QStringLiteral("Busy");
    case 404:
    case 484:
        return QStringLiteral("Number not found");
    case 408:
    case 480:
        return QStringLiteral("No answer");
    case 603:
        return QStringLiteral("Declined");
    case 403:
        return QStringLiteral("Refused");
    case 401:
    case 407:
        return QStringLiteral("Refused: wrong user name or password");
    case 0:
    case 503:
        return QStringLiteral("Not reachable");
    default:
        return QStringLiteral("Call failed (%1)").arg(code);
    }
}
