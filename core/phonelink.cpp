#include "core/phonelink.h"

#include "core/dialfilter.h"
#include "core/showntext.h"

#include <QHash>
#include <QUrl>

namespace {

// What a number's writer puts between its digits to make it readable.
bool isSeparator(QChar c) {
    return c.isSpace() || c == u'-' || c == u'(' || c == u')' || c == u'.' || c == u'/';
}

QString withoutSeparators(const QString& number) {
    QString out;
    out.reserve(number.size());
    for (const QChar c : number)
        if (!isSeparator(c)) out += c.toUpper();
    return out;
}

bool hasLetters(const QString& text) {
    for (const QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

class SilentTarget : public ServiceListTarget {
public:
    void addServiceItem(const QString&, int) override {}
    void selectServiceItem(int) override {}
};

} // namespace

PhoneLink ReadPhoneLink(const QString& link, const ConversionTable& table) {
    PhoneLink read;
    QString rest = link.mid(link.indexOf(u':') + 1);
    // "callto://5550101" is the form some pages write.
    if (rest.startsWith(QLatin1String("//"))) rest = rest.mid(2);
    // A SIP address names the number as its user, before the host ("sip:5550101@pbx:5060").
    // The user part must be a number on its own: parameters there are refused with it.
    if (link.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) && rest.contains(u'@'))
        rest.truncate(rest.indexOf(u'@'));
    read.number = QUrl::fromPercentEncoding(rest.toUtf8());
    const QString digits = read.number.startsWith(u'+') ? read.number.mid(1) : read.number;
    if (withoutSeparators(digits).isEmpty()) {
        read.problem = RefusedLinkMessage(link, QStringLiteral("it holds no number"));
    } else if (const std::optional<QChar> bad = FirstNonDialCharacter(digits, table)) {
        QString reason = NonDialNumberMessage(read.number, *bad);
        // The number's own message, made part of the link's sentence.
        reason = reason.left(1).toLower() + reason.mid(1);
        if (reason.endsWith(u'.')) reason.chop(1);
        read.problem = RefusedLinkMessage(link, reason);
    }
    return read;
}

QString RefusedLinkMessage(const QString& link, const QString& reason) {
    return QStringLiteral("The link %1 was not opened: %2.").arg(ShownText(link, 200), reason);
}

QString ComparableNumber(const QString& number, const NumberMatchRules& rules,
                         const ConversionTable& table) {
    QString s = withoutSeparators(DialableNumber(number, table));
    const QString prefix = withoutSeparators(rules.dialPrefix);
    if (!prefix.isEmpty() && s.startsWith(prefix)) s = s.mid(prefix.size());
    const QString country = withoutSeparators(rules.countryCode);
    if (!country.isEmpty() && s.startsWith(u'+') && s.mid(1).startsWith(country))
        s = s.mid(1 + country.size());
    return s;
}

bool NumbersMatch(const QString& linkNumber, const QString& fileNumber,
                  const NumberMatchRules& rules, const ConversionTable& fileTable) {
    const QString a = ComparableNumber(linkNumber, rules, fileTable);
    const QString b = ComparableNumber(fileNumber, rules, fileTable);
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a == b) return true;
    if (!withoutSeparators(rules.countryCode).isEmpty()) return false;
    // No country code in Setup: "+" and a code of one to three digits before the other's
    // number is taken for the line's own.
    const auto sameAfterCode = [](const QString& international, const QString& national) {
        if (!international.startsWith(u'+')) return false;
        for (int k = 1; k <= 3 && 1 + k < international.size(); ++k) {
            if (!international[k].isDigit()) return false;
            if (international.mid(1 + k) == national) return true;
        }
        return false;
    };
    return sameAfterCode(a, b) || sameAfterCode(b, a);
}

QString LinkNumberToDial(const QString& linkNumber, const NumberMatchRules& rules) {
    QString number = linkNumber.trimmed();
    const QString country = withoutSeparators(rules.countryCode);
    if (!country.isEmpty() && number.startsWith(u'+') &&
        withoutSeparators(number.mid(1)).startsWith(country)) {
        // Past the "+" and the code's digits, keeping the rest as it was written.
        qsizetype i = 1;
        for (qsizetype matched = 0; i < number.size() && matched < country.size(); ++i)
            if (!isSeparator(number[i])) ++matched;
        while (i < number.size() && isSeparator(number[i]))
            ++i;
        number = number.mid(i);
    }
    const QString prefix = withoutSeparators(rules.dialPrefix);
    if (!prefix.isEmpty() && !withoutSeparators(number).startsWith(prefix))
        number = rules.dialPrefix + number;
    return number;
}

QString FindServiceForNumber(const QString& linkNumber, const NumberMatchRules& rules) {
    QVector<ServiceHeader> headers;
    if (ListPhoneFiles(QStringLiteral("*.svm"), headers, nullptr) == 0) return QString();
    SilentTarget target;
    ReadServiceHeaders(target, headers, -1, nullptr);
    QHash<QString, ConversionTable> tables;
    const ConversionTable none;
    for (const ServiceHeader& header : headers) {
        if (header.Number.isEmpty()) continue;
        const ConversionTable* table = &none;
        // Only a number with letters needs its file's table (1-800-FLOWERS).
        if (hasLetters(header.Number) || hasLetters(linkNumber)) {
            auto it = tables.find(header.AlphaFile);
            if (it == tables.end()) {
                ConversionTable loaded;
                LoadConversionTable(header.AlphaFile, loaded, nullptr);
                it = tables.insert(header.AlphaFile, loaded);
            }
            table = &it.value();
        }
        if (NumbersMatch(linkNumber, header.Number, rules, *table)) return header.FileName;
    }
    return QString();
}
