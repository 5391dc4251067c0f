#pragma once
#include <QDialog>

// A dialog shown modally whose results are 1 (OK), 2 (closed by the close box, or by Esc
// where Esc closes it) and 3 (abort), never Qt's 0.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { ResultOK = 1, ResultClosed = 2, ResultAbort = 3 };
    // What Esc does: close the dialog as its close box does, or nothing.
    enum class EscapeKey { Closes, Ignored };
    explicit ModalDialog(QWidget* parent, const QString& caption, EscapeKey escape = EscapeKey::Closes);
    void reject() override { done(ResultClosed); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    EscapeKey m_escape;
};
