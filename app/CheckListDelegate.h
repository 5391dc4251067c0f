#pragma once
#include <QStyledItemDelegate>

// Tells the user's own toggles of a row's check box (mouse or space key) apart from
// check states set by the program: only the former raise clickCheck.
class CheckListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

signals:
    void clickCheck(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
