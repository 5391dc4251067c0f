/*
 * Compares a row's check state before and after Qt's own event handling and raises clickCheck only
 * when a handled event has changed it.
 */
#include "app/CheckListDelegate.h"

bool CheckListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QVariant before = index.data(Qt::CheckStateRole);
    const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
    if (handled && index.data(Qt::CheckStateRole) != before)
        emit clickCheck(index.row());
    return handled;
}
