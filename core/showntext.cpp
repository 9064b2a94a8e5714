/*
 * Cuts text to cap characters, ellipsis included: at cap 5, "abcdef" becomes "abcd…".
 */
#include "core/showntext.h"

QString ShownText(const QString& text, int cap) {
    cap = qMax(cap, 1);
    if (text.size() <= cap) return text;
    qsizetype keep = cap - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QChar(0x2026);
}
