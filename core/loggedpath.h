#pragma once
// A logged call's entries found again in its service's phone file as the file is now, so that
// the call can be repeated: the entries are looked for menu by menu, as the dialer showed the
// menus while the call went on.
#include "core/calllog.h"
#include "core/gostraight.h"
#include "core/phonefile.h"

#include <QVector>

struct LoggedPathMatch {
    QVector<int> entries; // indexes into the file's entries, in the order they were sent
    QVector<int> backups; // for each of entries, the Backup steps taken just before it
    int missing = -1;     // the first logged entry not found where it was sent; -1 when all were
};

// Starting at the top menu, each logged entry is the first entry of the menu shown then whose
// description is the logged one (a command may have changed since, and a secret one is logged
// masked: the file's own command is what is sent again). After each entry the menu shown is
// the one the dialer shows after a click on it: its sub-menu when it has one, the menu above
// when it carries the back mark, else the same menu. A logged Backup step shows the menu above
// the one shown, as Options > Backup does (nothing at the top menu).
LoggedPathMatch FindLoggedPath(const QVector<CommandEntry>& entries,
                               const QVector<LoggedEntry>& logged);
