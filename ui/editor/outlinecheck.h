#pragma once
// The Check Outline window: every entry that breaks the indentation rule, in outline order.
// Choosing one selects its line in the editor. It stays open beside the editor, which lists
// the entries again after each change, so the list shrinks as the outline is mended.
#include <QVector>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

class OutlineCheckDialog : public QWidget {
    Q_OBJECT
public:
    explicit OutlineCheckDialog(QWidget* editor);
    // The offending lines (their rows) and what is shown for each.
    void setProblems(const QVector<int>& rows, const QStringList& texts);
    const QVector<int>& rows() const { return m_rows; }

    // What is said above the list: how many entries, or that there are none.
    QLabel* summaryLabel() const { return lbProblems; }
    QListView* problemList() const { return lsProblems; }
    QPushButton* closeButton() const { return btClose; }

signals:
    void lineChosen(int row);

private:
    QLabel* lbProblems = nullptr;
    QListView* lsProblems = nullptr;
    QPushButton* btClose = nullptr;
    QStringListModel* m_texts;
    QVector<int> m_rows;
};
