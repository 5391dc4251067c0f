#include "dialogs/TFAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
QLabel* line(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
}
}

TFAbout::TFAbout(QWidget* parent) : ModalDialog(parent, QStringLiteral("Brindlemar ﾊﾞｰｼﾞｮﾝ情報"))
{
    setObjectName(QStringLiteral("FAbout"));
    Label1 = line("Label1", QStringLiteral("Brindlemar to Removable Media  ver 1.40"), this);
    Label2 = line("Label2", QStringLiteral("Copyright (C) Brindlemar 開発ﾁｰﾑ"), this);
    Label3 = line("Label3", QStringLiteral("ｿﾌﾄの感想のﾒｰﾙをお待ちしています"), this);
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));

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
    setFixedSize(sizeHint().expandedTo(QSize(246, 143)));

    connect(BOK, &QPushButton::clicked, this, &TFAbout::BOKClick);
}

void TFAbout::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (!event->spontaneous())
        BOK->setFocus();
}

void TFAbout::BOKClick()
{
    done(ResultOK);
}
