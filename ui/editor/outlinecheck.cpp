/*
 * Shows a list of texts and, when one becomes current, sends the outline row that belongs to it.
 * setProblems() replaces texts and rows together, and the place in the list is the only link
 * between them, so both must have the same order and length. The window changes nothing in the
 * outline itself.
 */
#include "ui/editor/outlinecheck.h"

#include "ui/shell/dialogframe.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

OutlineCheckDialog::OutlineCheckDialog(QWidget* editor)
    : QWidget(editor, Qt::Window), m_texts(new QStringListModel(this)) {
    UseDialogFrame(this);
    setObjectName(QStringLiteral("fmCheckOutline"));
    setWindowTitle(tr("Check Outline"));
    // Closing destroys the window, so a pointer to it does not outlive a close.
    setAttribute(Qt::WA_DeleteOnClose);
    lbProblems = new QLabel(this);
    lbProblems->setWordWrap(true);
    lsProblems = new QListView(this);
    lsProblems->setObjectName(QStringLiteral("lsProblems"));
    lsProblems->setAccessibleName(tr("Entries indented too far"));
    lsProblems->setModel(m_texts);
    lsProblems->setUniformItemSizes(true);
    lsProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsProblems->setTextElideMode(Qt::ElideRight);
    btClose = new QPushButton(tr("&Close"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbProblems);
    layout->addWidget(lsProblems, 1);
    layout->addWidget(btClose, 0, Qt::AlignRight);
    resize(420, 260);

    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    // Connected after setModel(), which gives the view a new selection model; an earlier
    // connection would listen to the old one.
    connect(lsProblems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() < m_rows.size())
                    emit lineChosen(m_rows[current.row()]);
            });
}

void OutlineCheckDialog::setProblems(const QVector<int>& rows, const QStringList& texts) {
    // The rows are replaced before the texts, so an index into the new texts never looks up an old
    // row.
    m_rows = rows;
    m_texts->setStringList(texts);
    if (rows.isEmpty())
        lbProblems->setText(tr("No command is indented too far."));
    else if (rows.size() == 1)
        lbProblems->setText(tr("1 entry is indented too far; choose it to select it:"));
    else
        lbProblems->setText(
            tr("%1 entries are indented too far; choose one to select it:").arg(rows.size()));
}
