#include "ui/dialer/searchpanel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <functional>

namespace {
constexpr int VisibleRows = 6;
const QString Separator = QStringLiteral(" \u203A ");
const QString Ellipsis = QStringLiteral("\u2026");

// The room a row's text has in a row of the given rectangle: the style draws it inside a
// margin on either side.
int textRoom(const QRect& row, const QWidget* view) {
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return row.width() - 2 * margin;
}

// The earliest place in text where one of words is found, as start and length, compared as
// the search compares: each character folded on its own, so that a place in the folded text
// leads back to one in text. {-1, 0} when none is found.
std::pair<qsizetype, qsizetype> foundSpan(const QString& text, const QStringList& words) {
    QString folded;
    QVector<qsizetype> from; // from[i]: the index in text of folded[i]
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString part = FoldForSearch(QStringView(text).sliced(i, n));
        folded += part;
        from.insert(from.size(), part.size(), i);
        i += n - 1;
    }
    std::pair<qsizetype, qsizetype> best{-1, 0};
    for (const QString& word : words) {
        const qsizetype at = folded.indexOf(word);
        if (at < 0 || (best.first >= 0 && from[at] >= best.first)) continue;
        const qsizetype end = at + word.size() < from.size() ? from[at + word.size()] : text.size();
        best = {from[at], end - from[at]};
    }
    return best;
}

// Draws each result fitted to the row, and asks for no width of its own: the rows are as
// wide as the list, which then has nothing to scroll to sideways.
class HitDelegate : public QStyledItemDelegate {
public:
    using Fit = std::function<QString(int row, const QFontMetrics&, int width)>;
    HitDelegate(Fit fit, QObject* parent) : QStyledItemDelegate(parent), m_fit(std::move(fit)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {0, QStyledItemDelegate::sizeHint(option, index).height()};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!option->rect.isValid() || !option->widget) return;
        // The view's own eliding stays on: a style with wider margins than textRoom counts
        // then cuts the end with an ellipsis rather than in the middle of a letter.
        option->text =
            m_fit(index.row(), option->fontMetrics, textRoom(option->rect, option->widget));
    }

private:
    Fit m_fit;
};

QString countText(int n, const char* one, const char* many) {
    return QLocale::c().toString(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}
} // namespace

SearchPanel::SearchPanel(QWidget* parent)
    : QWidget(parent), m_box(new QLineEdit(this)),
      m_go(new QPushButton(QStringLiteral("&Go Straight"), this)), m_results(new QListWidget(this)),
      m_status(new QLabel(this)), m_unreadable(new QLabel(this)) {
    setObjectName(QStringLiteral("searchPanel"));
    auto* label = new QLabel(QStringLiteral("F&ind"), this);
    label->setBuddy(m_box);
    m_box->setObjectName(QStringLiteral("txSearch"));
    m_box->setAccessibleName(QStringLiteral("Find an entry in every service"));
    m_box->setPlaceholderText(QStringLiteral("Find an entry in every service"));
    m_box->setClearButtonEnabled(true);
    m_box->installEventFilter(this);
    m_go->setObjectName(QStringLiteral("btGoStraight"));
    m_go->setAutoDefault(false);
    m_go->setEnabled(false);
    m_go->setToolTip(QStringLiteral("Dial the service and go straight to the selected entry"));

    m_results->setObjectName(QStringLiteral("lsSearchResults"));
    m_results->setAccessibleName(QStringLiteral("Entries found"));
    m_results->setUniformItemSizes(true);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setItemDelegate(
        new HitDelegate([this](int row, const QFontMetrics& metrics,
                               int width) { return fittedRow(row, metrics, width); },
                        m_results));
    m_results->installEventFilter(this);
    m_results->setMaximumHeight(m_results->fontMetrics().height() * (VisibleRows + 1) + 8);
    m_results->hide();
    for (QLabel* l : {m_status, m_unreadable}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->hide();
    }
    m_status->setObjectName(QStringLiteral("lblSearchStatus"));
    m_unreadable->setObjectName(QStringLiteral("lblSearchUnreadable"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(m_box, 1);
    row->addWidget(m_go);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 4, 4);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(m_results);
    column->addWidget(m_status);
    column->addWidget(m_unreadable);

    connect(m_box, &QLineEdit::textChanged, this, [this] {
        m_remark.clear();
        ensureBuilt();
        search();
    });
    connect(m_results, &QListWidget::currentRowChanged, this,
            [this](int row) { m_go->setEnabled(row >= 0); });
    connect(m_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_results->row(item), false); });
    // Going straight only starts the dial, so the double-click's own release reaches the list
    // once the list knows it ends a double-click: it chooses nothing again.
    connect(m_results, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = m_results->row(item);
        if (row >= 0 && row < m_hits.size()) emit goStraightRequested(m_hits[row]);
    });
    connect(m_go, &QPushButton::clicked, this, [this] { choose(currentRow(), true); });

    // New files come in batch by batch: the results grow while the user looks at them.
    connect(&m_index, &SearchIndex::progress, this, [this] {
        if (!m_box->text().trimmed().isEmpty()) search();
        showStatus();
    });
    connect(&m_index, &SearchIndex::ready, this, [this] {
        if (!m_box->text().trimmed().isEmpty()) search();
        showStatus();
    });
    connect(&m_index, &SearchIndex::changed, this, [this] {
        if (!m_box->text().trimmed().isEmpty()) search();
    });
    connect(&m_index, &SearchIndex::unreadable, this, &SearchPanel::showUnreadable);
}

SearchPanel::~SearchPanel() = default;

void SearchPanel::setFolder(const QString& folder) {
    if (folder == m_folder) return;
    m_folder = folder;
    if (m_built) rebuild();
}

void SearchPanel::focusSearch() {
    ensureBuilt();
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
}

// The folder's own time changes whenever a file in it is added, removed or replaced, and the
// program saves a phone file by replacing it: a changed time means the index may be stale,
// unless the index watches the folder and follows it by itself.
void SearchPanel::ensureBuilt() {
    if (m_built && m_index.isWatching()) return;
    const QDateTime time = QFileInfo(m_folder).lastModified();
    if (m_built && time == m_folderTime) return;
    rebuild();
}

void SearchPanel::rebuild() {
    m_built = true;
    m_folderTime = QFileInfo(m_folder).lastModified();
    m_unreadable->clear();
    m_unreadable->hide();
    m_index.build(m_folder);
    search();
}

void SearchPanel::showRemark(const QString& text) {
    m_remark = text;
    showStatus();
}

int SearchPanel::currentRow() const {
    const int row = m_results->currentRow();
    return row >= 0 && row < m_hits.size() ? row : -1;
}

void SearchPanel::search() {
    const QString query = m_box->text();
    const QString selected = currentRow() >= 0 ? m_hits[currentRow()].text : QString();
    m_words = SearchWords(query);
    m_hits = m_words.isEmpty() ? QVector<SearchHit>() : m_index.find(query, MaxResults);
    m_results->setUpdatesEnabled(false);
    m_results->clear();
    int keep = -1;
    for (int i = 0; i < m_hits.size(); ++i) {
        auto* item = new QListWidgetItem(m_hits[i].text);
        item->setToolTip(m_hits[i].text + u'\n' + m_hits[i].fileName);
        m_results->addItem(item);
        if (keep < 0 && m_hits[i].text == selected) keep = i;
    }
    // A result the user had selected stays selected while more results come in.
    if (keep >= 0) m_results->setCurrentRow(keep);
    m_results->setUpdatesEnabled(true);
    m_results->setVisible(!m_hits.isEmpty());
    m_go->setEnabled(currentRow() >= 0);
    showStatus();
}

QString SearchPanel::shownText(int row) const {
    QListWidgetItem* item = m_results->item(row);
    if (!item) return QString();
    return fittedRow(row, m_results->fontMetrics(),
                     textRoom(m_results->visualItemRect(item), m_results));
}

QString SearchPanel::fittedRow(int row, const QFontMetrics& metrics, int width) const {
    if (row < 0 || row >= m_hits.size()) return QString();
    return fittedText(m_hits[row], m_words, metrics, width);
}

// The entry is what was searched for (a word of the query is always found in it), so it is
// the last part to be cut.
QString SearchPanel::fittedText(const SearchHit& hit, const QStringList& words,
                                const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(hit.text) <= width || hit.descriptions.isEmpty())
        return metrics.elidedText(hit.text, Qt::ElideRight, width);
    const QString entry = hit.descriptions.last();
    const QString above =
        SearchPathText(hit.service, hit.descriptions.mid(0, hit.descriptions.size() - 1));
    const QString tail = Separator + entry;
    // The service's name leads what is left of the menus above (several services may have
    // an entry of the same name); without room for a few of its characters they are only an
    // ellipsis.
    const int room = width - metrics.horizontalAdvance(tail);
    if (room >= metrics.horizontalAdvance(above.left(3) + Ellipsis))
        return metrics.elidedText(above, Qt::ElideRight, room) + tail;
    const QString lead = Ellipsis + Separator;
    const int left = width - metrics.horizontalAdvance(lead);
    if (metrics.horizontalAdvance(entry) <= left) return lead + entry;
    // The entry alone is too long: it is cut at its end, or at its start when that keeps
    // what was found, or at both ends, from where it was found.
    const auto [at, length] = foundSpan(entry, words);
    const QString cutEnd = metrics.elidedText(entry, Qt::ElideRight, left);
    if (at < 0 || at + length <= cutEnd.size() - 1) return lead + cutEnd;
    const QString cutStart = metrics.elidedText(entry, Qt::ElideLeft, left);
    if (at >= entry.size() - (cutStart.size() - 1)) return lead + cutStart;
    return lead + Ellipsis +
           metrics.elidedText(entry.mid(at), Qt::ElideRight,
                              left - metrics.horizontalAdvance(Ellipsis));
}

void SearchPanel::showStatus() {
    QString text;
    const bool query = !SearchWords(m_box->text()).isEmpty();
    if (!m_index.error().isEmpty()) {
        text = m_index.error();
    } else if (query) {
        const int all = m_index.lastMatchCount();
        if (all == 0)
            text = QStringLiteral("No entry found");
        else if (all > m_hits.size())
            text = QStringLiteral("The first %1 of %2 shown")
                       .arg(m_hits.size())
                       .arg(countText(all, "entry", "entries"));
        else
            text = countText(all, "entry", "entries") + QStringLiteral(" found");
    }
    if (m_built && !m_index.isReady() && m_index.error().isEmpty()) {
        const QString reading = QStringLiteral("reading the phone files: %1 of %2")
                                    .arg(m_index.filesRead())
                                    .arg(m_index.fileCount());
        text = text.isEmpty() ? reading.left(1).toUpper() + reading.mid(1)
                              : text + QStringLiteral(" (") + reading + u')';
    }
    if (!m_remark.isEmpty()) text = m_remark;
    m_status->setText(text);
    m_status->setAccessibleName(text);
    m_status->setVisible(!text.isEmpty());
}

// Named once per reading of the folder, where the user looks for the results, not as a box
// that would interrupt the typing.
void SearchPanel::showUnreadable(const QStringList& files) {
    if (files.isEmpty()) return;
    QStringList named = files.mid(0, NamedUnreadable);
    QString text =
        (files.size() == 1 ? QStringLiteral("This file could not be read: ")
                           : QStringLiteral("%1 files could not be read: ").arg(files.size())) +
        named.join(QStringLiteral(", "));
    if (files.size() > NamedUnreadable) text += QStringLiteral(", …");
    m_unreadable->setText(text);
    m_unreadable->setAccessibleName(text);
    m_unreadable->setToolTip(files.join(u'\n'));
    m_unreadable->show();
}

void SearchPanel::choose(int row, bool goStraight) {
    if (row < 0 || row >= m_hits.size()) return;
    // A copy: the receiver may search again, which replaces the list.
    const SearchHit hit = m_hits[row];
    if (goStraight)
        emit goStraightRequested(hit);
    else
        emit hitChosen(hit);
}

void SearchPanel::moveSelection(int delta) {
    if (m_hits.isEmpty()) return;
    const int row = qBound(
        0, currentRow() < 0 ? (delta > 0 ? 0 : int(m_hits.size()) - 1) : currentRow() + delta,
        int(m_hits.size()) - 1);
    m_results->setCurrentRow(row);
    m_results->scrollToItem(m_results->item(row));
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && watched == m_box) {
        ensureBuilt();
        return false;
    }
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (watched == m_box) {
        switch (key->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_PageDown:
            moveSelection(VisibleRows);
            return true;
        case Qt::Key_PageUp:
            moveSelection(-VisibleRows);
            return true;
        case Qt::Key_Escape:
            if (m_box->text().isEmpty()) return false;
            m_box->clear();
            return true;
        default:
            break;
        }
        if (enter) {
            choose(currentRow() >= 0 ? currentRow() : 0, control);
            return true;
        }
    } else if (watched == m_results && enter) {
        choose(currentRow(), control);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
