#pragma once
// Phone links ("tel:5550101", "callto:5550101", "sip:5550101@pbx.example.org") reach the program where a file name would:
// on its command line from the desktop, and from a later copy to the running one. They are
// told apart from file names here, where both the command line and the single-instance guard
// can see it. A file whose name starts like a link ("tel:x.svm") is still opened as a file
// when it is given with a folder part ("./tel:x.svm").
#include <QString>

inline bool IsPhoneLink(const QString& argument) {
    return argument.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ||
           argument.startsWith(QLatin1String("callto:"), Qt::CaseInsensitive) ||
           argument.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive);
}
