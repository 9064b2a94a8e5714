#pragma once
// The SIP line's words for what it dials and what it is told: the URI a service's number is
// called at, the account's parts, and the text of each ending. QtCore only.
#include <QString>

struct SipAccount {
    QString user;
    QString host;
    int port = 0; // 0: none given
};

// Reads "sip:user@host[:port]" (also "sips:", and "<...>" around it). False, with *why set,
// for anything else; a host holding characters no host name has is refused too, so that
// nothing the user types can add parameters or headers to a request.
bool ParseSipAccount(const QString& text, SipAccount* account, QString* why = nullptr);

// The number's dial characters (digits, '+', '*', '#') up to its first pause, as the URI's
// user part: "sip:NUMBER@HOST[:PORT]" at the account's host and port. Empty when the number
// has no dial character.
QString SipUriForNumber(const QString& number, const SipAccount& account);
// What follows the number's first pause (',', 'W', '@'), sent as tones once answered.
QString SipTonesAfterNumber(const QString& number);

// The reason shown after "Ended: " for a call refused or not reached with a SIP status code.
QString SipEndingText(int code);
