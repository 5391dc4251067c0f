/*
 * Builds a small fixed window with three centred lines of text and one button that closes it. The
 * constructor does all the setup, FormShow puts the focus on the button, and BOKClick ends the
 * dialog with ResultOK.
 */
#include "dialogs/TFAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFAbout::TFAbout(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("Brindlemar ﾊﾞｰｼﾞｮﾝ情報"))
{
    setObjectName(QStringLiteral("FAbout"));
    Label1 = Named(new QLabel(QStringLiteral("Brindlemar to Removable Media  ver 1.40"), this), "Label1");
    Label2 = Named(new QLabel(QStringLiteral("Copyright (C) Brindlemar 開発ﾁｰﾑ"), this), "Label2");
    Label3 = Named(new QLabel(QStringLiteral("ｿﾌﾄの感想のﾒｰﾙをお待ちしています"), this), "Label3");
    for (QLabel* line : {Label1, Label2, Label3})
        line->setAlignment(Qt::AlignCenter);
    BOK = Named(new QPushButton(QStringLiteral("OK(&O)"), this), "BOK");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addWidget(Label3);
    column->addStretch(1);
    column->addLayout(buttons);
    // The size is taken once the layout is filled, so that larger fonts enlarge the window, while
    // 246 by 143 remains the least it can be.
    setFixedSize(sizeHint().expandedTo(QSize(246, 143)));

    connect(BOK, &QPushButton::clicked, this, guarded(&TFAbout::BOKClick));
    NameByCaptions();
}

void TFAbout::FormShow()
{
    BOK->setFocus();
}

void TFAbout::BOKClick()
{
    done(ResultOK);
}
