#pragma once
#include "dialogs/Prompts.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

// A dialog shown modally whose results are 1 (OK), 2 (closed by the close box, or by Esc
// where Esc closes it) and 3 (abort), never Qt's 0. It opens centred on its parent's window.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { ResultOK = 1, ResultClosed = 2, ResultAbort = 3 };
    // What Esc does: close the dialog as its close box does, or nothing.
    enum class EscapeKey { Closes, Ignored };
    // Prompts: the file dialogs it asks, and the general error report of its buttons.
    ModalDialog(QWidget* parent, Prompts& prompts, const QString& caption,
                EscapeKey escape = EscapeKey::Closes);
    void reject() override { done(ResultClosed); }
    // Shows the dialog modally; its result.
    int ShowModal() { return exec(); }

protected:
    // The show handler: runs each time the program shows the dialog, before it is on screen.
    virtual void FormShow() {}
    // Closes the dialog as its close box does: nothing is applied.
    void BCancelClick() { done(ResultClosed); }
    Prompts& prompts() const { return m_prompts; }
    // A slot that runs Handler of the dialog under the general error report.
    template <class Dialog> auto guarded(void (Dialog::*handler)())
    {
        return [this, handler] {
            Guarded(m_prompts, this, [&] { (static_cast<Dialog*>(this)->*handler)(); });
        };
    }
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Names each button, and each label of a control, that has no accessible name by its
    // caption without the mnemonic; the end of each dialog's constructor calls it.
    void NameByCaptions();

private:
    // Places the dialog centred on the window it belongs to, within that window's screen.
    void CentreOnOwner();
    Prompts& m_prompts;
    EscapeKey m_escape;
};

// Caption without its mnemonic, as assistive technology is to read it: "ｷｬﾝｾﾙ(&C)" →
// "ｷｬﾝｾﾙ", "&Close" → "Close" ("&&" stays one "&").
QString WithoutMnemonic(const QString& caption);

// Widget, named Name: tests and assistive technology find the controls by their names.
template <class Widget> Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// An up-down control named Name (Min to Max, no wrap-around) whose text field is named
// EditName and handed out in Edit.
QSpinBox* UpDown(QWidget* parent, const char* name, const char* editName, int min, int max,
                 QLineEdit** edit);
