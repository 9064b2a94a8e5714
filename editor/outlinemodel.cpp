/*
 * Keeps the outline's lines as a flat table and answers a view's questions from them. The fold
 * mark and line text come from m_lines, while description, command and level are read from the
 * store through the line's slot. A line's arrow depends on the level of the line below it, so
 * changes that can alter that level also refresh the line above. m_collapsed has to follow the
 * fold marks through these changes. A drag leaves through mimeData and is recognised again by
 * draggedRow.
 */
#include "editor/outlinemodel.h"

#include "editor/outlinerules.h"

#include <QMimeData>

#include <algorithm>

const QString OutlineModel::BranchMimeType =
    QStringLiteral("application/x-callnest-outline-branch");

OutlineModel::OutlineModel(QObject* parent) : QAbstractTableModel(parent) {}

int OutlineModel::slotAt(int row) const {
    return row >= 0 && row < m_lines.size() ? m_lines[row].slot : -1;
}

// The pointer leads into the store's vector, so it must not be kept across a change that resizes
// the store. Without a store, or with a slot outside it, the result is null, which levelAt turns
// into level 0.
const CommandEntry* OutlineModel::entryAt(int row) const {
    const int slot = slotAt(row);
    return m_store && slot >= 0 && slot < m_store->size() ? &m_store->at(slot) : nullptr;
}

int OutlineModel::levelAt(int row) const {
    const CommandEntry* entry = entryAt(row);
    return entry ? entry->Level : 0;
}

QString OutlineModel::lineText(int row) const {
    return row >= 0 && row < m_lines.size() ? m_lines[row].text : QString();
}

bool OutlineModel::isCollapsed(int row) const {
    return row >= 0 && row < m_lines.size() && m_lines[row].collapsed;
}

// Worked out from two neighbouring levels and not stored, so the last line has no sub-entries, and
// neither has a line followed by one at its own level.
bool OutlineModel::hasSubEntries(int row) const {
    return row >= 0 && row + 1 < m_lines.size() && levelAt(row + 1) > levelAt(row);
}

void OutlineModel::resetLines(QVector<OutlineLine> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    // The new lines bring their own fold marks, so the count starts again from zero.
    m_collapsed = 0;
    for (const OutlineLine& line : m_lines)
        m_collapsed += line.collapsed ? 1 : 0;
    endResetModel();
}

void OutlineModel::insertLines(int row, const QVector<OutlineLine>& lines) {
    if (lines.isEmpty()) return;
    // A row outside the outline is moved to the nearest end, so -1 inserts at the top.
    row = qBound(0, row, count());
    // Qt wants the last new row, not the one after it: 3 lines at row 2 are announced as rows 2 to
    // 4.
    beginInsertRows(QModelIndex(), row, row + int(lines.size()) - 1);
    m_lines.insert(row, lines.size(), OutlineLine());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_lines[row + i] = lines[i];
        m_collapsed += lines[i].collapsed ? 1 : 0;
    }
    endInsertRows();
    // The line above may have gained its first sub-entry.
    if (row > 0) entryChanged(row - 1);
}

// The lines come back with their fold marks, so handing them to insertLines restores both the
// marks and the count. A range that doesn't fit yields an empty vector and changes nothing.
QVector<OutlineLine> OutlineModel::takeLines(int row, int n) {
    if (row < 0 || n <= 0 || row + n > count()) return {};
    beginRemoveRows(QModelIndex(), row, row + n - 1);
    // Copied before the removal, which would destroy the lines.
    QVector<OutlineLine> taken(m_lines.begin() + row, m_lines.begin() + row + n);
    m_lines.remove(row, n);
    for (const OutlineLine& line : taken)
        m_collapsed -= line.collapsed ? 1 : 0;
    endRemoveRows();
    if (row > 0) entryChanged(row - 1);
    return taken;
}

void OutlineModel::moveLines(int first, int n, int destination) {
    // A destination from first to first + n would leave the block where it is, and beginMoveRows
    // refuses such a move, so it is dropped before anything is announced.
    if (first < 0 || n <= 0 || first + n > count() || destination < 0 || destination > count() ||
        (destination >= first && destination <= first + n))
        return;
    beginMoveRows(QModelIndex(), first, first + n - 1, QModelIndex(), destination);
    const QVector<OutlineLine> block(m_lines.begin() + first, m_lines.begin() + first + n);
    m_lines.remove(first, n);
    // Taking the block out shifts the lines below it up by n. Moving 3 lines from row 2 to
    // destination 8 puts them back at 5; a move upwards needs no correction.
    const int at = destination > first ? destination - n : destination;
    m_lines.insert(at, n, OutlineLine());
    std::copy(block.begin(), block.end(), m_lines.begin() + at);
    endMoveRows();
    // The arrows of the lines that now stand above the block and above where it was.
    for (int row : {at - 1, first - 1, first + n - 1, at + n - 1})
        if (row >= 0 && row < count()) entryChanged(row);
}

void OutlineModel::setLineText(int row, const QString& text) {
    if (row < 0 || row >= count()) return;
    m_lines[row].text = text;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void OutlineModel::setLineTexts(int first, const QStringList& texts) {
    if (first < 0 || texts.isEmpty() || first + texts.size() > count()) return;
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_lines[first + i].text = texts[i];
    // The range starts one row early because the first line's level decides the arrow of the line
    // above it.
    emit dataChanged(index(first > 0 ? first - 1 : first, 0),
                     index(first + int(texts.size()) - 1, ColumnCount - 1));
}

void OutlineModel::setCollapsed(int row, bool collapsed) {
    // Leaving when the mark is already as wanted keeps m_collapsed from counting a line twice.
    if (row < 0 || row >= count() || m_lines[row].collapsed == collapsed) return;
    m_lines[row].collapsed = collapsed;
    m_collapsed += collapsed ? 1 : -1;
    emit dataChanged(index(row, 0), index(row, 0), {CollapsedRole});
}

void OutlineModel::entryChanged(int row) {
    if (row < 0 || row >= count()) return;
    const int from = row > 0 ? row - 1 : row;
    emit dataChanged(index(from, 0), index(row, ColumnCount - 1));
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a line, and lines have no children in this flat model.
    return parent.isValid() ? 0 : count();
}

int OutlineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row >= count()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const CommandEntry* entry = entryAt(row);
        if (!entry) return {};
        const QString& text =
            index.column() == DescriptionColumn ? entry->Description : entry->Command;
        // An empty text gives no tooltip at all, while the cell itself still gets its text.
        if (role == Qt::ToolTipRole && text.isEmpty()) return {};
        return ShownText(text);
    }
    case Qt::UserRole:
        return m_lines[row].slot;
    case LineTextRole:
        return m_lines[row].text;
    case LevelRole:
        return levelAt(row);
    case HasSubEntriesRole:
        return hasSubEntries(row);
    case CollapsedRole:
        return m_lines[row].collapsed;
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
    // The invalid index stands for the space outside the rows; without this flag a view would
    // refuse drops between lines or below the last one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QStringList OutlineModel::mimeTypes() const {
    return {BranchMimeType, QStringLiteral("text/plain")};
}

QMimeData* OutlineModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.first().isValid()) return nullptr;
    // Only the first index counts. A selected row delivers one index per column, and these must
    // not copy the branch twice.
    const int row = indexes.first().row();
    QVector<CommandEntry> branch;
    for (int r = row, end = BranchEnd(*this, row); r < end; ++r)
        if (const CommandEntry* entry = entryAt(r)) branch.append(*entry);
    auto* data = new QMimeData;
    data->setText(EntriesToText(branch));
    // The object's address marks the outline and the row marks the branch, parted by the blank
    // that draggedRow splits at.
    data->setData(BranchMimeType,
                  QByteArray::number(quintptr(this)) + ' ' + QByteArray::number(row));
    return data;
}

int OutlineModel::draggedRow(const QMimeData* data) const {
    if (!data || !data->hasFormat(BranchMimeType)) return -1;
    const QList<QByteArray> parts = data->data(BranchMimeType).split(' ');
    // Another outline's drag carries another address and is turned away here, since its row number
    // would mean a different line in this one.
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(this))) return -1;
    bool ok = false;
    const int row = parts[1].toInt(&ok);
    return ok && row >= 0 && row < count() ? row : -1;
}

bool OutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                   const QModelIndex&) const {
    // Action and position play no part in the answer, so a branch from this outline is accepted
    // over any row.
    return draggedRow(data) >= 0;
}
