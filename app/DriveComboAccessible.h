#pragma once
#include <QAccessibleWidget>

class QComboBox;

// What assistive technology reads of the destination drop-down: its name says what it is
// for, its value which drive is chosen. (Qt's own interface on Linux names a drop-down by
// its current text and leaves the name to the label relation.) Its one child is the list
// that drops down; it opens with the "show menu" or "press" action.
class DriveComboAccessible : public QAccessibleWidget {
public:
    explicit DriveComboAccessible(QComboBox* box);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QComboBox* box() const;
};
