#pragma once
// The folder the search benchmarks read: phone files of 20 to 60 entries on three levels, with
// descriptions of a few words (accented ones among them), the same for every run.
#include "core/fieldreader.h"

#include <QFile>
#include <QString>

#include <random>

namespace searchfolder {

inline const char* const Words[] = {
    "account",     "balance",  "transfer",    "payment",  "card",     "lost",      "stolen",
    "opening",     "hours",    "branch",      "loan",     "mortgage", "savings",   "statement",
    "order",       "delivery", "status",      "return",   "refund",   "complaint", "billing",
    "technical",   "support",  "internet",    "mobile",   "contract", "tariff",    "roaming",
    "weather",     "forecast", "marine",      "today",    "tomorrow", "weekend",   "timetable",
    "departure",   "arrival",  "platform",    "ticket",   "booking",  "cancel",    "change",
    "operator",    "menu",     "main",        "previous", "repeat",   "language",  "english",
    "Réservation", "Café",     "Überweisung", "Année",    "Crédit",   "Numéro",    "Öffnungszeiten",
    "Kontostand",  "Señal",    "Informação",  "PIN",      "new",      "existing",  "customer",
};
constexpr int WordCount = int(sizeof(Words) / sizeof(Words[0]));

inline QString phrase(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(2, 5), word(0, WordCount - 1), number(0, 9);
    QString text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        if (i) text += u' ';
        text += QString::fromUtf8(Words[word(rng)]);
    }
    if (number(rng) == 0) text += QStringLiteral(" %1").arg(number(rng) + 1);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// A service of 20 to 60 entries on three levels, keeping the outline rule.
inline QByteArray phoneFile(std::mt19937& rng, int serial) {
    std::uniform_int_distribution<int> count(20, 60), step(0, 2), digit(1, 9);
    QByteArray out = "\"" +
                     toWindows1252(QStringLiteral("Service %1 %2").arg(serial).arg(phrase(rng))) +
                     "\",\"555 01" + QByteArray::number(serial % 100) +
                     "\",\"standard.abc\",\"buttons.bmp\"\r\n";
    const int n = count(rng);
    int level = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            const int s = step(rng); // 0: deeper, 1: same, 2: back up
            if (s == 0 && level < 2)
                ++level;
            else if (s == 2 && level > 0)
                level = std::uniform_int_distribution<int>(0, level - 1)(rng);
        }
        out += QByteArray::number(level) + ",\"" + toWindows1252(phrase(rng)) + "\",\"" +
               QByteArray::number(digit(rng)) + "\",0,0," + QByteArray::number(i % 100) + ",0\r\n";
    }
    return out;
}

// Writes the files into dir; false when one cannot be written.
inline bool Write(const QString& dir, int files) {
    std::mt19937 rng(20240501);
    for (int i = 0; i < files; ++i) {
        QFile f(dir + QStringLiteral("/service%1.svm").arg(i, 5, 10, QChar(u'0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(phoneFile(rng, i)) < 0) return false;
    }
    return true;
}

} // namespace searchfolder
