/*
 * Reads the progress bar afresh at each query and lets idle() decide whether there is a text and a
 * value to report. With a range of 0 to 100, a reset bar holds -1 and reports neither, while 0 is
 * a real value.
 */
#include "app/ProgressAccessible.h"

#include <QProgressBar>

ProgressAccessible::ProgressAccessible(QProgressBar* bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar)
{
}

QProgressBar* ProgressAccessible::bar() const
{
    return static_cast<QProgressBar*>(widget());
}

bool ProgressAccessible::idle() const
{
    // A bar never set, or reset, holds one below its minimum.
    return bar()->value() < bar()->minimum();
}

QString ProgressAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return idle() ? QString() : bar()->text();
    return QAccessibleWidget::text(t);
}

void* ProgressAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The object has two bases, so the pointer must become the value interface's before it turns
    // into void*.
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QVariant ProgressAccessible::currentValue() const
{
    return idle() ? QVariant() : QVariant(bar()->value());
}

QVariant ProgressAccessible::maximumValue() const
{
    return bar()->maximum();
}

QVariant ProgressAccessible::minimumValue() const
{
    return bar()->minimum();
}
