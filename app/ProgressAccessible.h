#pragma once
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class QProgressBar;

// What assistive technology reads of a progress bar: the text it shows and its value while
// it has one, and no value at all while it is idle (Qt's own tells -1 then).
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QProgressBar* bar);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {} // the program sets it, never the user
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 0; }

private:
    QProgressBar* bar() const;
    bool idle() const;
};
