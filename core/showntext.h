#pragma once
// Texts from phone files are shown in lists and labels, whose text layout cannot cope with a
// name or description of hundreds of megabytes (it overflows and crashes while painting). What
// is shown is cut to a length no window can show anyway; the file keeps the whole text.
#include <QString>

// The text itself when it has at most cap characters, else its first cap - 1 characters and
// "…". A surrogate pair is never cut in half. cap below 1 counts as 1.
QString ShownText(const QString& text, int cap = 1000);
