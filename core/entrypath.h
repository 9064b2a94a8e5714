#pragma once
// Where an entry sits in its service's menu tree: the chain of parent entries from the top menu
// down to it, found from the levels alone, as the dialer's menus find them.
#include "core/phonefile.h"

#include <QVector>

// The parent of every entry: the nearest entry above it with a lower level, -1 for an entry of
// the top menu. With a well-formed outline that is the entry whose sub-menu shows it. An entry
// more than one level below the entry above it (a hand-made file; the editor does not save
// one) has no menu the dialer can show it in; it still gets the nearest lower entry as its
// parent, so that a search can name and reach it. Parents always come before their children.
QVector<int> EntryParents(const QVector<CommandEntry>& entries);

// The entry indexes from the top menu down to target, target last; empty for an index outside
// the outline.
QVector<int> EntryPath(const QVector<CommandEntry>& entries, int target);
