/*
 * Derives parents and top-to-target paths from entry levels alone; both functions pick the nearest
 * earlier entry with a strictly lower level.
 */
#include "core/entrypath.h"

#include <algorithm>

QVector<int> EntryParents(const QVector<CommandEntry>& entries) {
    QVector<int> parents(entries.size(), -1);
    // The open chain above the current entry, levels rising from bottom to top of the stack.
    QVector<int> chain;
    for (int i = 0; i < entries.size(); ++i) {
        const int level = entries[i].Level;
        // Equal levels are popped too, since a sibling is no parent: levels 0,1,1,0 give parents
        // -1,0,0,-1.
        while (!chain.isEmpty() && entries[chain.last()].Level >= level)
            chain.removeLast();
        parents[i] = chain.isEmpty() ? -1 : chain.last();
        chain.append(i);
    }
    return parents;
}

QVector<int> EntryPath(const QVector<CommandEntry>& entries, int target) {
    QVector<int> path;
    if (target < 0 || target >= entries.size()) return path;
    path.append(target);
    int level = entries[target].Level;
    // The level to beat drops with each ancestor found: levels 0,1,2,1 with target 3 give 0,3.
    for (int i = target - 1; i >= 0; --i) {
        if (entries[i].Level < level) {
            path.append(i);
            level = entries[i].Level;
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}
