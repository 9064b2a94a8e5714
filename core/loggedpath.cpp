/*
 * Replays a logged call over the present entries, holding the menu on show as entry p and
 * direction d. Each logged step either moves that pair up or looks up a description among the
 * items ForEachMenuItem gives. The walk stops at the first description not found and keeps the
 * matches made before it.
 */
#include "core/loggedpath.h"

#include "core/menunav.h"

#include <utility>

LoggedPathMatch FindLoggedPath(const QVector<CommandEntry>& entries,
                               const QVector<LoggedEntry>& logged) {
    LoggedPathMatch match;
    if (entries.isEmpty()) {
        match.missing = logged.isEmpty() ? -1 : 0;
        return match;
    }
    // The shown menu, as the dialer names it: reached from entry p in direction d.
    int p = 0;
    int d = SameLevel;
    int backups = 0;
    for (int i = 0; i < logged.size(); ++i) {
        if (logged[i].backup) {
            // The dialer goes up from the last item it shows.
            int last = -1;
            ForEachMenuItem(entries, p, d, [&](int, int e) { last = e; });
            if (last >= 0 && entries[last].Level > 0) {
                p = last;
                d = PreviousLevel;
            }
            ++backups;
            continue;
        }
        int found = -1;
        ForEachMenuItem(entries, p, d, [&](int, int e) {
            // ForEachMenuItem cannot be stopped early, so the test on found keeps the first of
            // equal descriptions.
            if (found < 0 && entries[e].Description == logged[i].description) found = e;
        });
        if (found < 0) {
            match.missing = i;
            return match;
        }
        match.entries.append(found);
        match.backups.append(std::exchange(backups, 0));
        const CommandEntry& entry = entries[found];
        if (CountMenuItems(entries, found, NextLevel) != 0) {
            p = found;
            d = NextLevel;
        }
        // Tested after the sub-menu, so the back mark wins for an entry that has both.
        if (entry.Backup && entry.Level > 0) {
            p = found;
            d = PreviousLevel;
        }
    }
    return match;
}
