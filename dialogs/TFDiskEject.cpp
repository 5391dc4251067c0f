/*
 * Asks the user to exchange the medium and returns the choice as a number. Ask fills in both lines
 * of text and runs the dialog, which OK and abort end with different results. Eject leaves it
 * open: it emits ejectRequested, and whoever handles that can report back through EjectFailed
 * while the question still stands.
 */
#include "dialogs/TFDiskEject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFDiskEject::TFDiskEject(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("ﾒﾃﾞｨｱ交換"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FDiskEject"));
    Label1 = Named(new QLabel(QStringLiteral("ﾒﾃﾞｨｱを入れ替えてください"), this), "Label1");
    LCause = Named(new QLabel(this), "LCause");
    // A cause or failure text that happens to contain markup characters is shown literally instead
    // of being taken for rich text.
    LCause->setTextFormat(Qt::PlainText);
    BEject = Named(new QPushButton(QStringLiteral("ﾒﾃﾞｨｱ取り出し(&E)"), this), "BEject");
    BOK = Named(new QPushButton(QStringLiteral("OK(&O)"), this), "BOK");
    BAbort = Named(new QPushButton(QStringLiteral("ｺﾋﾟｰ中止(&A)"), this), "BAbort");
    BOK->setDefault(true); // Enter presses it, or the button that has the focus

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BEject);
    buttons->addWidget(BOK);
    buttons->addWidget(BAbort);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(LCause);
    column->addStretch(1);
    column->addLayout(buttons);
    // Fixed, at least as the design has it, and as wide as the cause needs.
    setMinimumSize(292, 91);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(BEject, &QPushButton::clicked, this, guarded(&TFDiskEject::BEjectClick));
    connect(BOK, &QPushButton::clicked, this, guarded(&TFDiskEject::BOKClick));
    connect(BAbort, &QPushButton::clicked, this, guarded(&TFDiskEject::BAbortClick));
    NameByCaptions();
}

int TFDiskEject::Ask(const QString& text, const QString& cause)
{
    Label1->setText(text);
    // Also replaces a failure that EjectFailed may have left from an earlier question.
    LCause->setText(cause);
    return ShowModal();
}

void TFDiskEject::EjectFailed(const QString& failure)
{
    LCause->setText(failure);
}

void TFDiskEject::FormShow()
{
    // Undoes the disabling in BEjectClick, since the same dialog object can be asked again.
    BEject->setEnabled(true);
    BOK->setFocus();
}

void TFDiskEject::BEjectClick()
{
    emit ejectRequested();
    BEject->setEnabled(false);
}

void TFDiskEject::BOKClick()
{
    done(ResultOK);
}

void TFDiskEject::BAbortClick()
{
    done(ResultAbort);
}
