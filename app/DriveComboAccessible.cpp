/*
 * Lets assistive technology read and operate a drop-down box as one control whose single child is
 * its list. Answers are taken from the live box at the time of the call and nothing is cached, so
 * value, state and child follow what is on screen.
 */
#include "app/DriveComboAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeySequence>

DriveComboAccessible::DriveComboAccessible(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

QComboBox* DriveComboAccessible::box() const
{
    // The cast holds because the constructor accepts nothing but a QComboBox.
    return static_cast<QComboBox*>(widget());
}

QString DriveComboAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) // what the box shows
        return box()->currentIndex() < 0 ? box()->placeholderText() : box()->currentText();
    if (t == QAccessible::Accelerator)
        return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t); // the name given, or the label's
}

QAccessible::State DriveComboAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view()->isVisible();
    return s;
}

int DriveComboAccessible::childCount() const
{
    return 1;
}

QAccessibleInterface* DriveComboAccessible::child(int index) const
{
    // Index 0 is the list, in step with childCount and indexOfChild; other indexes give null.
    return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
}

int DriveComboAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child && child->object() == box()->view() ? 0 : -1;
}

QStringList DriveComboAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void DriveComboAccessible::doAction(const QString& actionName)
{
    // Both actions toggle: they open a closed list and close an open one.
    if (actionName == showMenuAction() || actionName == pressAction()) {
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
}
