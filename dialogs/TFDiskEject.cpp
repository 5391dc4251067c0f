#include "dialogs/TFDiskEject.h"
#include "app/TForm1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFDiskEject::TFDiskEject(QWidget* parent)
    : ModalDialog(parent, QStringLiteral("ﾒﾃﾞｨｱ交換"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FDiskEject"));
    Label1 = new QLabel(QStringLiteral("ﾒﾃﾞｨｱを入れ替えてください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LCause = new QLabel(this);
    LCause->setObjectName(QStringLiteral("LCause"));
    LCause->setTextFormat(Qt::PlainText);
    BEject = new QPushButton(QStringLiteral("ﾒﾃﾞｨｱ取り出し"), this);
    BEject->setObjectName(QStringLiteral("BEject"));
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BAbort = new QPushButton(QStringLiteral("ｺﾋﾟｰ中止"), this);
    BAbort->setObjectName(QStringLiteral("BAbort"));
    for (QPushButton* b : {BEject, BOK, BAbort})
        b->setAutoDefault(false);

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

    connect(BEject, &QPushButton::clicked, this, &TFDiskEject::BEjectClick);
    connect(BOK, &QPushButton::clicked, this, [this] { done(ResultOK); });
    connect(BAbort, &QPushButton::clicked, this, [this] { done(ResultAbort); });
}

int TFDiskEject::Ask(const QString& text, const QString& cause)
{
    Label1->setText(text);
    LCause->setText(cause);
    return ShowModal();
}

int TFDiskEject::ShowModal()
{
    FormShow();
    return exec();
}

void TFDiskEject::FormShow()
{
    BEject->setEnabled(true);
    Form1->NotifyDone();
}

void TFDiskEject::BEjectClick()
{
    Form1->EjectTarget();
    BEject->setEnabled(false);
}
