#pragma once
#include <QComboBox>

// The destination drop-down: tells when it is about to open, so that the drives can be
// read again before the list shows.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        emit aboutToOpen();
        QComboBox::showPopup();
    }

signals:
    void aboutToOpen();
};
