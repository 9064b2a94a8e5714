/*
 * Presents an indented outline as a flat Qt table whose rows are the lines that no fold hides.
 * place() turns an outline row into a chunk and an offset and leaves that chunk cached with the
 * rows it starts at, from which shownRow() and outlineRow() convert between the two row countings.
 * Insertions put lines in hidden, and removals hide lines before taking them out, so the storage
 * changes without disturbing a view; refreshShown() then works out the folds and announces the
 * rows that come or go. Changing the chunks makes the cached place stale, so forgetPlace() has to
 * go with it.
 */
#include "ui/editor/outlinemodel.h"

#include "core/outlinerules.h"

#include <QMimeData>

#include <algorithm>
#include <climits>

const QString OutlineModel::BranchMimeType =
    QStringLiteral("application/x-callnest-outline-branch");

OutlineModel::OutlineModel(QObject* parent) : QAbstractTableModel(parent) {}

// ---- reaching a line ----

void OutlineModel::forgetPlace() const {
    // With no last shown row m_lastRow is not consulted, so it can keep its old value. Chunk 0
    // starts at row 0 in both countings, which makes the zeros a correct cache whatever the chunks
    // hold.
    m_lastShown = -1;
    m_cacheChunk = 0;
    m_cacheStart = 0;
    m_cacheShownStart = 0;
}

// From the chunk reached last, forward or back, to the chunk that holds outline row target
// (with byShown, shown row target): neighbouring lines cost a step, a far line one step per
// chunk in between. The cache then holds that chunk and its first outline and shown rows.
int OutlineModel::seekChunk(int target, bool byShown) const {
    int chunk = m_cacheChunk, start = m_cacheStart, shownStart = m_cacheShownStart;
    if (chunk >= int(m_chunks.size())) {
        chunk = 0;
        start = 0;
        shownStart = 0;
    }
    const auto first = [&] { return byShown ? shownStart : start; };
    const auto rows = [&](int c) {
        const Chunk& it = m_chunks[size_t(c)];
        return byShown ? it.shown : int(it.lines.size());
    };
    while (target < first() && chunk > 0) {
        --chunk;
        start -= int(m_chunks[size_t(chunk)].lines.size());
        shownStart -= m_chunks[size_t(chunk)].shown;
    }
    // A chunk without shown lines is passed when counting shown rows: with shown counts 5, 0, 3,
    // shown row 5 goes from chunk 0 (5 >= 0 + 5) over chunk 1 (5 >= 5 + 0) to chunk 2. The walk
    // stops at the last chunk even for a target past the end.
    while (chunk + 1 < int(m_chunks.size()) && target >= first() + rows(chunk)) {
        start += int(m_chunks[size_t(chunk)].lines.size());
        shownStart += m_chunks[size_t(chunk)].shown;
        ++chunk;
    }
    m_cacheChunk = chunk;
    m_cacheStart = start;
    m_cacheShownStart = shownStart;
    return chunk;
}

OutlineModel::Place OutlineModel::place(int row) const {
    // Gives chunk 0, offset 0, which names no line here: lineOf() needs a row from 0 to m_count -
    // 1.
    if (m_chunks.empty()) return {};
    const int chunk = seekChunk(row, false);
    return {chunk, row - m_cacheStart};
}

const OutlineModel::Line& OutlineModel::lineOf(int row) const {
    const Place at = place(row);
    return m_chunks[size_t(at.chunk)].lines[size_t(at.offset)];
}

OutlineModel::Line& OutlineModel::lineOf(int row) {
    const Place at = place(row);
    return m_chunks[size_t(at.chunk)].lines[size_t(at.offset)];
}

int OutlineModel::levelOfLine(const Line& line) const {
    return m_store ? m_store->level(line.line.slot) : 0;
}

int OutlineModel::shownRow(int row) const {
    if (row < 0 || row >= m_count) return -1;
    const Place at = place(row);
    const Chunk& chunk = m_chunks[size_t(at.chunk)];
    if (chunk.lines[size_t(at.offset)].hidden) return -1;
    int shown = m_cacheShownStart;
    // Counted from the nearer end of the chunk.
    if (at.offset < int(chunk.lines.size()) / 2) {
        for (int i = 0; i < at.offset; ++i)
            shown += chunk.lines[size_t(i)].hidden ? 0 : 1;
    } else {
        // From the chunk's last shown row, less each shown line below this one. In a chunk of 6
        // that starts at shown row 100, with only its second line hidden, offset 4 gives 100 + 5 -
        // 1 = 104, less 1 for the last line: 103. This works only because the line itself is known
        // to be shown.
        shown += chunk.shown - 1;
        for (int i = int(chunk.lines.size()) - 1; i > at.offset; --i)
            shown -= chunk.lines[size_t(i)].hidden ? 0 : 1;
    }
    return shown;
}

int OutlineModel::outlineRow(int shown) const {
    if (shown < 0 || shown >= m_shownCount) return -1;
    // Painting asks row after row.
    if (m_lastShown >= 0 && shown == m_lastShown) return m_lastRow;
    // The next shown line is the first one not hidden after the line found last; folded lines in
    // between are passed one at a time. Both remembered fields change together, so the pair serves
    // the next call too.
    if (m_lastShown >= 0 && shown == m_lastShown + 1) {
        for (int row = m_lastRow + 1; row < m_count; ++row) {
            if (lineOf(row).hidden) continue;
            m_lastShown = shown;
            m_lastRow = row;
            return row;
        }
    }
    const int chunk = seekChunk(shown, true);
    const int start = m_cacheStart, shownStart = m_cacheShownStart;
    const std::vector<Line>& lines = m_chunks[size_t(chunk)].lines;
    int left = shown - shownStart;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].hidden) continue;
        if (left-- == 0) {
            m_lastShown = shown;
            m_lastRow = start + int(i);
            return m_lastRow;
        }
    }
    return -1;
}

int OutlineModel::outlineRow(const QModelIndex& index) const {
    // An index of another model, such as a proxy, is turned away, since its row counts something
    // else.
    return index.isValid() && index.model() == this ? outlineRow(index.row()) : -1;
}

QModelIndex OutlineModel::lineIndex(int row, int column) const {
    const int shown = shownRow(row);
    return shown < 0 ? QModelIndex() : index(shown, column);
}

bool OutlineModel::isFoldedAway(int row) const {
    return row >= 0 && row < m_count && lineOf(row).hidden;
}

int OutlineModel::slotAt(int row) const {
    return row >= 0 && row < m_count ? lineOf(row).line.slot : -1;
}

const CommandEntry* OutlineModel::entryAt(int row) const {
    return m_store ? m_store->at(slotAt(row)) : nullptr;
}

int OutlineModel::levelAt(int row) const {
    const CommandEntry* entry = entryAt(row);
    return entry ? entry->Level : 0;
}

QString OutlineModel::lineText(int row) const {
    if (row < 0 || row >= m_count) return QString();
    const OutlineLine& line = lineOf(row).line;
    // Null and empty differ: an empty text that was set is returned as it is, a null one is made
    // from the entry.
    if (!line.text.isNull()) return line.text;
    const CommandEntry* entry = entryAt(row);
    return entry ? EntryLineText(*entry) : QString();
}

bool OutlineModel::isCollapsed(int row) const {
    return row >= 0 && row < m_count && lineOf(row).line.collapsed;
}

bool OutlineModel::hasSubEntries(int row) const {
    // Sub-entries follow their line directly, so the next line alone decides. It counts even when
    // hidden, or a folded line would seem to have nothing to unfold.
    return row >= 0 && row + 1 < m_count && levelAt(row + 1) > levelAt(row);
}

// ---- changing the lines ----

void OutlineModel::resetLines(QVector<OutlineLine> lines) {
    beginResetModel();
    m_chunks.clear();
    forgetPlace();
    m_count = int(lines.size());
    m_shownCount = 0;
    m_collapsed = 0;
    // Chunks are filled to half of MaxChunk, so a full one takes another 512 lines before it has
    // to be split. The lines go in hidden and uncounted; setHidden() in the pass below counts
    // those it shows.
    for (qsizetype first = 0; first < lines.size(); first += MaxChunk / 2) {
        Chunk chunk;
        const qsizetype end = qMin(lines.size(), first + MaxChunk / 2);
        chunk.lines.reserve(size_t(MaxChunk));
        for (qsizetype i = first; i < end; ++i)
            chunk.lines.push_back(Line{std::move(lines[i]), true});
        m_chunks.push_back(std::move(chunk));
    }
    // A line is hidden when a line it belongs to is folded; a folded line with nothing left
    // to fold is no longer folded.
    int foldLevel = INT_MAX;
    for (int row = 0; row < m_count; ++row) {
        Line& line = lineOf(row);
        const int level = levelOfLine(line);
        // With levels 0, 1, 2, 1, 0 and the first line folded, foldLevel becomes 0: the three
        // middle lines are deeper and stay hidden, and the last one, not deeper, ends the fold.
        // INT_MAX means no fold, as no level is above it.
        const bool hide = level > foldLevel;
        if (!hide) {
            foldLevel = INT_MAX;
            if (line.line.collapsed) {
                if (hasSubEntries(row))
                    foldLevel = level;
                else
                    line.line.collapsed = false;
            }
            setHidden(row, false);
        }
        // Folds inside a hidden branch keep their marks and are counted, so unfolding the outer
        // line later brings the branch back with its inner folds.
        m_collapsed += line.line.collapsed ? 1 : 0;
    }
    endResetModel();
}

// Every line is shown: nothing is folded.
void OutlineModel::resetSlots(int count) {
    beginResetModel();
    m_chunks.clear();
    forgetPlace();
    m_count = qMax(0, count);
    m_shownCount = m_count;
    m_collapsed = 0;
    m_chunks.reserve(size_t(m_count / (MaxChunk / 2) + 1));
    for (int first = 0; first < m_count; first += MaxChunk / 2) {
        Chunk chunk;
        const int end = qMin(m_count, first + MaxChunk / 2);
        chunk.lines.reserve(size_t(MaxChunk));
        for (int slot = first; slot < end; ++slot)
            chunk.lines.push_back(Line{OutlineLine{slot, QString(), false}, false});
        // With no folds the shown counts follow from the sizes alone, and no level has to be read.
        chunk.shown = end - first;
        m_chunks.push_back(std::move(chunk));
    }
    endResetModel();
}

void OutlineModel::setHidden(int row, bool hidden) {
    const Place at = place(row);
    Chunk& chunk = m_chunks[size_t(at.chunk)];
    Line& line = chunk.lines[size_t(at.offset)];
    // A line already in the wanted state must not be counted twice; takeLines() relies on this
    // when it hides a range that includes folded lines.
    if (line.hidden == hidden) return;
    line.hidden = hidden;
    const int change = hidden ? -1 : 1;
    chunk.shown += change;
    m_shownCount += change;
    // The remembered line may lie below this one, where its shown row has just shifted by one.
    m_lastShown = -1;
    if (at.chunk < m_cacheChunk) m_cacheShownStart += change;
}

void OutlineModel::insertHidden(int row, const QVector<OutlineLine>& lines) {
    if (m_chunks.empty()) m_chunks.emplace_back();
    int chunkIndex = int(m_chunks.size()) - 1;
    int offset = int(m_chunks.back().lines.size());
    // place() can only find a row that exists, so lines added at the end go after the last line of
    // the last chunk.
    if (row < m_count) {
        const Place at = place(row);
        chunkIndex = at.chunk;
        offset = at.offset;
    }
    forgetPlace();
    std::vector<Line>& target = m_chunks[size_t(chunkIndex)].lines;
    std::vector<Line> added;
    added.reserve(size_t(lines.size()));
    for (const OutlineLine& line : lines) {
        added.push_back(Line{line, true});
        m_collapsed += line.collapsed ? 1 : 0;
    }
    target.insert(target.begin() + offset, std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    m_count += int(lines.size());
    // Done last, because splitting replaces the chunk that target refers to. Until then the chunk
    // holds the whole block, however long.
    if (int(target.size()) > MaxChunk) splitChunk(chunkIndex);
}

// A chunk grown past its size is split into chunks of half that size.
void OutlineModel::splitChunk(int chunkIndex) {
    forgetPlace();
    {
        // The lines are moved out before their chunk is erased. 1025 of them become pieces of 512,
        // 512 and 1.
        std::vector<Line> all = std::move(m_chunks[size_t(chunkIndex)].lines);
        std::vector<Chunk> pieces;
        for (size_t first = 0; first < all.size(); first += MaxChunk / 2) {
            Chunk piece;
            const size_t end = qMin(all.size(), first + MaxChunk / 2);
            piece.lines.reserve(size_t(MaxChunk));
            for (size_t i = first; i < end; ++i) {
                piece.shown += all[i].hidden ? 0 : 1;
                piece.lines.push_back(std::move(all[i]));
            }
            pieces.push_back(std::move(piece));
        }
        m_chunks.erase(m_chunks.begin() + chunkIndex);
        m_chunks.insert(m_chunks.begin() + chunkIndex, std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
    }
}

void OutlineModel::refreshShown(int first, int end) {
    first = qMax(0, first);
    if (first >= m_count) return;
    // The fold that reaches first: that of the nearest shown line above it, if it folds.
    int foldLevel = INT_MAX;
    // Lines between a folded line and what it hides further down are hidden too, so the nearest
    // shown line is the only one whose fold can reach first. This relies on the hidden marks above
    // first being right already.
    for (int above = first - 1; above >= 0; --above) {
        if (lineOf(above).hidden) continue;
        if (isCollapsed(above) && hasSubEntries(above)) foldLevel = levelAt(above);
        break;
    }
    // The views hear of the changes in runs: shown rows taken out at one place, or put in.
    enum class Run { None, Remove, Insert };
    Run run = Run::None;
    std::vector<int> runRows;
    int runAt = 0;
    int shown = -1; // the shown row the next shown line takes, found on the first change
    // A run is collected with its lines untouched, because Qt wants the rows to change between the
    // begin and end calls. Three rows from shown row 4 are announced as 4 to 4 + 3 - 1 = 6.
    const auto flush = [&] {
        if (run == Run::None) return;
        const int last = runAt + int(runRows.size()) - 1;
        if (run == Run::Remove) {
            beginRemoveRows(QModelIndex(), runAt, last);
            for (int row : runRows)
                setHidden(row, true);
            endRemoveRows();
        } else {
            beginInsertRows(QModelIndex(), runAt, last);
            for (int row : runRows)
                setHidden(row, false);
            endInsertRows();
            // Rows put in push the next shown row down; rows taken out leave it where the run
            // began, so the Remove branch does not change it.
            shown += int(runRows.size());
        }
        run = Run::None;
        runRows.clear();
    };
    for (int row = first; row < m_count; ++row) {
        const int level = levelAt(row);
        const bool hide = level > foldLevel;
        const bool wasHidden = lineOf(row).hidden;
        if (!hide) {
            foldLevel = INT_MAX;
            if (isCollapsed(row)) {
                if (hasSubEntries(row)) {
                    foldLevel = level;
                } else {
                    lineOf(row).line.collapsed = false; // nothing left to fold
                    --m_collapsed;
                }
            }
        }
        if (hide != wasHidden) {
            if (shown < 0) {
                // Counted before anything changes: the lines above keep their rows.
                int above = row - 1;
                while (above >= 0 && lineOf(above).hidden)
                    --above;
                shown = above < 0 ? 0 : shownRow(above) + 1;
            }
            const Run wanted = hide ? Run::Remove : Run::Insert;
            if (run != wanted) {
                // The old run goes out first, as it may move shown, where the new run starts.
                flush();
                run = wanted;
                runAt = shown;
            }
            runRows.push_back(row);
        } else if (!hide) {
            // A line that stays shown separates the changes around it, so they cannot be announced
            // as one range.
            flush();
            if (shown >= 0) ++shown;
            // From a line that was shown and stays so, past the lines that changed, every
            // line below is as it was.
            if (row >= end) break;
        }
        // A line that stays hidden takes no row: a run of rows goes on past it.
    }
    flush();
}

void OutlineModel::insertLines(int row, const QVector<OutlineLine>& lines) {
    if (lines.isEmpty()) return;
    // Levels are read from the store, so the entries of the new slots have to be there before this
    // call; a slot without an entry counts as level 0.
    row = qBound(0, row, count());
    insertHidden(row, lines);
    refreshShown(row - 1, row + int(lines.size()));
    // The line above may have gained its first sub-entry.
    if (row > 0) entryChanged(row - 1);
}

QVector<OutlineLine> OutlineModel::takeLines(int row, int n) {
    if (row < 0 || n <= 0 || row + n > count()) return {};
    // Their shown rows go first, in one run.
    int firstShown = -1, shownLines = 0;
    for (int r = row; r < row + n; ++r) {
        if (lineOf(r).hidden) continue;
        if (firstShown < 0) firstShown = shownRow(r);
        ++shownLines;
    }
    if (shownLines > 0) {
        // Whatever lies between the shown lines of the range is hidden, so their shown rows are
        // neighbours and one range covers them.
        beginRemoveRows(QModelIndex(), firstShown, firstShown + shownLines - 1);
        for (int r = row; r < row + n; ++r)
            setHidden(r, true);
        endRemoveRows();
    }
    QVector<OutlineLine> taken;
    taken.reserve(n);
    int left = n;
    // Found before the cache is dropped and then followed by hand, since the erasing below would
    // make the cached starts wrong.
    Place at = place(row);
    forgetPlace();
    while (left > 0) {
        std::vector<Line>& lines = m_chunks[size_t(at.chunk)].lines;
        const int here = qMin(left, int(lines.size()) - at.offset);
        for (int i = 0; i < here; ++i) {
            OutlineLine& line = lines[size_t(at.offset + i)].line;
            m_collapsed -= line.collapsed ? 1 : 0;
            taken.append(std::move(line));
        }
        lines.erase(lines.begin() + at.offset, lines.begin() + at.offset + here);
        left -= here;
        // An emptied chunk is removed, as a chunk holds at least one line. The next chunk then
        // slides into its index, so the index moves on only past a chunk that keeps lines.
        if (lines.empty())
            m_chunks.erase(m_chunks.begin() + at.chunk);
        else
            ++at.chunk;
        at.offset = 0;
    }
    m_count -= n;
    refreshShown(row - 1, row);
    if (row > 0) entryChanged(row - 1);
    return taken;
}

int OutlineModel::shownBefore(int row) const {
    // Unlike shownRow(), this has an answer for hidden lines and for the end of the outline, which
    // moveLines() needs for its range and destination.
    if (row <= 0) return 0;
    if (row >= m_count) return m_shownCount;
    const Place at = place(row);
    const std::vector<Line>& lines = m_chunks[size_t(at.chunk)].lines;
    int shown = m_cacheShownStart;
    for (int i = 0; i < at.offset; ++i)
        shown += lines[size_t(i)].hidden ? 0 : 1;
    return shown;
}

// The lines go as they are, folds and hidden marks with them, and the views hear of one move of
// the block's shown rows: what they keep of those rows (the current line, the selection) moves
// with them. What the move changes in what is shown is put right after, around both places.
void OutlineModel::moveLines(int first, int n, int destination) {
    if (first < 0 || n <= 0 || first + n > count() || destination < 0 || destination > count() ||
        (destination >= first && destination <= first + n))
        return;
    const int shownFirst = shownBefore(first);
    const int shownLines = shownBefore(first + n) - shownFirst;
    const int shownDestination = shownBefore(destination);
    // beginMoveRows() refuses a destination within the block's shown rows or right after them, as
    // when only hidden lines are crossed: for shown rows 3 to 4 and destination 5 the views have
    // nothing to move. endMoveRows() may follow only if it agreed.
    const bool told =
        shownLines > 0 && beginMoveRows(QModelIndex(), shownFirst, shownFirst + shownLines - 1,
                                        QModelIndex(), shownDestination);
    // Taken out and put back in chunk by chunk, hidden as they were.
    std::vector<Line> block;
    block.reserve(size_t(n));
    {
        int left = n;
        Place at = place(first);
        forgetPlace();
        while (left > 0) {
            Chunk& chunk = m_chunks[size_t(at.chunk)];
            const int here = qMin(left, int(chunk.lines.size()) - at.offset);
            for (int i = 0; i < here; ++i) {
                Line& line = chunk.lines[size_t(at.offset + i)];
                // m_shownCount stays as it is, since the same lines come back with the same marks;
                // only the counts of the chunks change.
                chunk.shown -= line.hidden ? 0 : 1;
                block.push_back(std::move(line));
            }
            chunk.lines.erase(chunk.lines.begin() + at.offset,
                              chunk.lines.begin() + at.offset + here);
            left -= here;
            if (chunk.lines.empty())
                m_chunks.erase(m_chunks.begin() + at.chunk);
            else
                ++at.chunk;
            at.offset = 0;
        }
        m_count -= n;
    }
    const int at = destination > first ? destination - n : destination;
    {
        int chunkIndex = int(m_chunks.size()) - 1;
        int offset = chunkIndex < 0 ? 0 : int(m_chunks.back().lines.size());
        if (m_chunks.empty()) {
            m_chunks.emplace_back();
            chunkIndex = 0;
        }
        if (at < m_count) {
            const Place where = place(at);
            chunkIndex = where.chunk;
            offset = where.offset;
        }
        forgetPlace();
        Chunk& chunk = m_chunks[size_t(chunkIndex)];
        for (const Line& line : block)
            chunk.shown += line.hidden ? 0 : 1;
        chunk.lines.insert(chunk.lines.begin() + offset, std::make_move_iterator(block.begin()),
                           std::make_move_iterator(block.end()));
        m_count += n;
        if (int(chunk.lines.size()) > MaxChunk) splitChunk(chunkIndex);
    }
    // The move has to be finished before refreshShown() announces changes of its own. Until then
    // the lines carry the hidden marks of their old places.
    if (told) endMoveRows();
    // Below the lines that now stand above the block and above where it was.
    const int left = destination > first ? first : first + n;
    refreshShown(at - 1, at + n);
    refreshShown(left - 1, left);
    // The arrows of the lines that now stand above the block and above where it was.
    for (int row : {at - 1, first - 1, first + n - 1, at + n - 1, left - 1})
        if (row >= 0 && row < count()) entryChanged(row);
}

void OutlineModel::setLineText(int row, const QString& text) {
    if (row < 0 || row >= count()) return;
    lineOf(row).line.text = text;
    const int shown = shownRow(row);
    if (shown >= 0) emit dataChanged(index(shown, 0), index(shown, ColumnCount - 1));
}

void OutlineModel::setLineTexts(int first, const QStringList& texts) {
    if (first < 0 || texts.isEmpty() || first + texts.size() > count()) return;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lineOf(first + int(i)).line.text = texts[i];
    // The levels have changed with the entries: what the lines fold may have.
    const int end = first + int(texts.size());
    // The folds are settled first, because dataChanged takes shown rows and this call may shift
    // them.
    refreshShown(first - 1, end);
    int from = -1, to = -1;
    for (int row = qMax(0, first - 1); row < end; ++row) {
        const int shown = shownRow(row);
        if (shown < 0) continue;
        if (from < 0) from = shown;
        to = shown;
    }
    if (from >= 0) emit dataChanged(index(from, 0), index(to, ColumnCount - 1));
}

void OutlineModel::setCollapsed(int row, bool collapsed) {
    if (row < 0 || row >= count()) return;
    Line& line = lineOf(row);
    if (line.line.collapsed == collapsed) return;
    line.line.collapsed = collapsed;
    // Counted before refreshShown(), which takes back both mark and count if a shown line has
    // nothing to fold: 3 goes to 4 and back to 3.
    m_collapsed += collapsed ? 1 : -1;
    refreshShown(row, row + 1);
    const int shown = shownRow(row);
    if (shown >= 0) emit dataChanged(index(shown, 0), index(shown, 0), {CollapsedRole});
}

void OutlineModel::entryChanged(int row) {
    if (row < 0 || row >= count()) return;
    const int to = shownRow(row);
    if (to < 0) return;
    // A shown line above has shown row to - 1. If it is folded away, its arrow is not on view and
    // the row at to - 1 belongs to another line.
    const int from = row > 0 && shownRow(row - 1) >= 0 ? to - 1 : to;
    emit dataChanged(index(from, 0), index(to, ColumnCount - 1));
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownCount();
}

int OutlineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
    const int row = index.isValid() ? outlineRow(index.row()) : -1;
    if (row < 0) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const CommandEntry* entry = entryAt(row);
        if (!entry) return {};
        const QString& text =
            index.column() == DescriptionColumn ? entry->Description : entry->Command;
        // An invalid value instead of an empty text, so that an empty cell has no tooltip.
        if (role == Qt::ToolTipRole && text.isEmpty()) return {};
        return ShownText(text);
    }
    case Qt::UserRole:
        return slotAt(row);
    case LineTextRole:
        return lineText(row);
    case LevelRole:
        return levelAt(row);
    case HasSubEntriesRole:
        return hasSubEntries(row);
    case CollapsedRole:
        return isCollapsed(row);
    default:
        return {};
    }
}

QVariant OutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == DescriptionColumn) return tr("Description");
    if (section == CommandColumn) return tr("Command");
    return {};
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the root, which Qt asks about for drops between rows and below
    // the last one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QStringList OutlineModel::mimeTypes() const {
    return {BranchMimeType, QStringLiteral("text/plain")};
}

QMimeData* OutlineModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.first().isValid()) return nullptr;
    const int row = outlineRow(indexes.first());
    if (row < 0) return nullptr;
    QVector<CommandEntry> branch;
    // Counts in outline rows, so sub-entries that are folded away go along with the branch.
    for (int r = row, end = BranchEnd(*this, row); r < end; ++r)
        if (const CommandEntry* entry = entryAt(r)) branch.append(*entry);
    auto* data = new QMimeData;
    data->setText(EntriesToText(branch));
    // The model's address and the outline row, parted by a space, as draggedRow() takes them apart
    // again.
    data->setData(BranchMimeType,
                  QByteArray::number(quintptr(this)) + ' ' + QByteArray::number(row));
    return data;
}

int OutlineModel::draggedRow(const QMimeData* data) const {
    if (!data || !data->hasFormat(BranchMimeType)) return -1;
    const QList<QByteArray> parts = data->data(BranchMimeType).split(' ');
    // The address must be this model's own, since the row means nothing in another outline. With a
    // matching address, a row of 17 is accepted if the outline has at least 18 lines.
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(this))) return -1;
    bool ok = false;
    const int row = parts[1].toInt(&ok);
    return ok && row >= 0 && row < count() ? row : -1;
}

bool OutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                   const QModelIndex&) const {
    // Only the origin of the data decides, not the place of the drop. Plain text alone is refused,
    // although mimeTypes() lists it for drags to other programs.
    return draggedRow(data) >= 0;
}
