#pragma once
// What a phone link ("tel:+1-555-0101", "callto:5550101") asks for, and which phone file of a
// folder it names. Widget-free.
//
// A link comes from a web page or a mail: it is untrusted. Its number passes the rule a
// phone file's number passes (FirstNonDialCharacter), so "tel:555;&F&W" is refused; a
// leading "+" is the only other character allowed, and stands for the country code that
// follows it. Parameters after ";" (RFC 3966's ";ext=" and the like) are refused with the
// rest: the program cannot tell a harmless one from a modem command.
#include "core/convert.h"
#include "core/phonefile.h"
#include "core/linkscheme.h"

#include <QString>
#include <QVector>

struct PhoneLink {
    // The link's number as it was written, percent-escapes decoded ("+1-555-0101").
    QString number;
    // Why the link is refused, the program's message for it; empty when it is not.
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// Reads link (IsPhoneLink must hold). Letters pass when table translates them into dial
// characters, as in a phone file's number.
PhoneLink ReadPhoneLink(const QString& link, const ConversionTable& table);

// Where a link's number is compared: what Setup says about the line.
struct NumberMatchRules {
    // The line's own country code ("1", "44"), [Modem] CountryCode= in CalNst.ini; empty when
    // not set: a "+" with one to three digits before the rest then matches any of them.
    QString countryCode;
    // The dial prefix ("9,"): a number that starts with it matches the one without.
    QString dialPrefix;
};

// The number reduced to what is compared: blanks and separators (- ( ) . /) dropped, a
// leading dial prefix dropped, "+" and the line's own country code dropped, letters through
// table. "+" stays before the digits of another country's code.
QString ComparableNumber(const QString& number, const NumberMatchRules& rules,
                         const ConversionTable& table);

// Whether a link's number and a phone file's number are the same number under rules.
bool NumbersMatch(const QString& linkNumber, const QString& fileNumber,
                  const NumberMatchRules& rules, const ConversionTable& fileTable);

// The number for the dialer's number box when no phone file matches: "+" and the line's own
// country code dropped, the dial prefix before the rest unless the link has it already.
QString LinkNumberToDial(const QString& linkNumber, const NumberMatchRules& rules);

// The phone file (bare name) of the current folder whose service number matches the link's,
// the first in the folder's sorted order; empty when none does. Each file's own conversion
// table translates its number's letters.
QString FindServiceForNumber(const QString& linkNumber, const NumberMatchRules& rules);

// "The link tel:555;&F&W was not opened: the number 555;&F&W contains ";", which is not a
// dial character."
QString RefusedLinkMessage(const QString& link, const QString& reason);
