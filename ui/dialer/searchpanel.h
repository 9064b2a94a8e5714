#pragma once
// The dialer's search bar: a box above the entry grid that finds entries of every service in
// the dialer's folder as the user types, and the list of what it found ("Service › menu ›
// entry"). Choosing a result asks the dialer to show it; going straight asks it to dial and
// send the way down. The folder is read in the background the first time the search is used;
// the index then follows the folder's changes by itself (or, where the folder cannot be
// watched, the folder is read again when it has changed since).
//
// Keys: in the box, Up and Down move through the results, Enter chooses the selected result
// (the first when none is), Ctrl+Enter goes straight to it, Escape empties the box. In the
// list, a click or Enter chooses, a double-click or Ctrl+Enter goes straight. The Go Straight
// button goes straight to the selected result.
//
// A result narrower than its text keeps the entry found and cuts the menus above it, so the
// list never scrolls sideways; its tool tip and a screen reader have the whole path.
#include "core/search.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <QWidget>

class QFontMetrics;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    // At most this many results are listed; the status says how many matched in all.
    static constexpr int MaxResults = 200;
    // Unreadable files named in the status before the rest are only counted.
    static constexpr int NamedUnreadable = 5;

    explicit SearchPanel(QWidget* parent = nullptr);
    ~SearchPanel() override;

    // The folder searched (an absolute path); the index is read when the search is first used.
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    // Ctrl+F: the focus goes to the box with its text selected; the folder is read (again)
    // when it never was or has changed since.
    void focusSearch();
    // Reads the folder again now (a result that no longer matches its file).
    void rebuild();
    // A remark in the status line until the next search ("The file has changed ...").
    void showRemark(const QString& text);

    SearchIndex& index() { return m_index; }
    QLineEdit* box() const { return m_box; }
    QListWidget* results() const { return m_results; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* unreadableLabel() const { return m_unreadable; }
    QPushButton* goButton() const { return m_go; }
    // The results listed now, in list order.
    const QVector<SearchHit>& hits() const { return m_hits; }
    // The selected result's row, -1 when none.
    int currentRow() const;
    // The text of result row as the list draws it now.
    QString shownText(int row) const;
    // hit's path as it fits in width pixels: whole when it fits; else the entry whole after
    // the menus above it cut at their end ("Maple Street Ph… › Refill"); else the entry alone,
    // cut so that the first of words (SearchWords of the query) found in it shows.
    static QString fittedText(const SearchHit& hit, const QStringList& words,
                              const QFontMetrics& metrics, int width);

signals:
    void hitChosen(const SearchHit& hit);
    void goStraightRequested(const SearchHit& hit);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ensureBuilt();
    void search();
    void showStatus();
    void showUnreadable(const QStringList& files);
    void choose(int row, bool goStraight);
    // The text of row fitted to width pixels for the query in the box.
    QString fittedRow(int row, const QFontMetrics& metrics, int width) const;
    void moveSelection(int delta);

    SearchIndex m_index;
    QString m_folder;
    bool m_built = false;
    QDateTime m_folderTime;
    QLineEdit* m_box;
    QPushButton* m_go;
    QListWidget* m_results;
    QLabel* m_status;
    QLabel* m_unreadable;
    QVector<SearchHit> m_hits;
    QString m_remark;
    // The folded words of the query the results were found with.
    QStringList m_words;
};
