#pragma once
// Qt flips the check mark of a checkable item before it reports the click; the program's
// procedures set their marks themselves (a failed Always on Top must stay unchecked), so the
// flip is undone before the procedure runs.
#include <QAction>
#include <QSignalBlocker>

#include <utility>

template <typename F> void onMenuClick(QAction* item, QObject* context, F&& procedure) {
    QObject::connect(item, &QAction::triggered, context,
                     [item, procedure = std::forward<F>(procedure)](bool checked) {
                         if (item->isCheckable()) {
                             QSignalBlocker block(item);
                             item->setChecked(!checked);
                         }
                         procedure();
                     });
}
