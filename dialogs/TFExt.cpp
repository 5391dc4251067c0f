/*
 * Lets the user edit a list of file masks held in the list widget itself, with no separate copy.
 * Return in the input field appends a mask by way of eventFilter and EExtKeyDown, and the delete
 * button removes the selected rows. Both finish by clearing the current row and disabling the
 * button, which LBExtClick enables again once a row is current. The caller reads the outcome
 * through masks.
 */
#include "dialogs/TFExt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

TFExt::TFExt(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("ﾌｧｲﾙﾏｽｸ設定"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FExt"));

    Label1 = Named(new QLabel(QStringLiteral(" ﾏｽｸ入力(&M)"), this), "Label1");
    EExt = Named(new QLineEdit(this), "EExt");
    EExt->setMinimumWidth(209);
    // The filter sees Return before the field and the dialog do, which lets it add a mask instead.
    EExt->installEventFilter(this);
    Label1->setBuddy(EExt);

    Label2 = Named(new QLabel(QStringLiteral(" ﾏｽｸﾘｽﾄ(&L)"), this), "Label2");
    LBExt = Named(new QListWidget(this), "LBExt");
    LBExt->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LBExt->setUniformItemSizes(true);
    LBExt->setMinimumSize(209, 121);
    Label2->setBuddy(LBExt);

    // Named without the captions' leading blank, which is only the design's indent.
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{Label1, EExt}, {Label2, LBExt}}) {
        label->setAccessibleName(WithoutMnemonic(label->text()).trimmed());
        control->setAccessibleName(label->accessibleName());
    }

    BDelete = Named(new QPushButton(QStringLiteral("削除(&D)"), this), "BDelete");
    BDelete->setEnabled(false);
    BOK = Named(new QPushButton(QStringLiteral("OK(&O)"), this), "BOK");
    BCancel = Named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), this), "BCancel");
    for (QPushButton* b : {BDelete, BOK, BCancel})
        b->setAutoDefault(false); // Enter belongs to the mask field

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EExt, 0, 1);
    grid->addWidget(Label2, 1, 0, Qt::AlignTop);
    grid->addWidget(LBExt, 1, 1);
    grid->addWidget(BDelete, 1, 2, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(278, 207)));

    connect(LBExt, &QListWidget::clicked, this, guarded(&TFExt::LBExtClick));
    connect(LBExt, &QListWidget::currentRowChanged, this, guarded(&TFExt::LBExtClick)); // keyboard moves
    connect(BDelete, &QPushButton::clicked, this, guarded(&TFExt::BDeleteClick));
    connect(BOK, &QPushButton::clicked, this, guarded(&TFExt::BOKClick));
    connect(BCancel, &QPushButton::clicked, this, guarded(&TFExt::BCancelClick));
    NameByCaptions();
}

void TFExt::setMasks(const QStringList& masks)
{
    LBExt->clear();
    LBExt->addItems(masks);
}

QStringList TFExt::masks() const
{
    QStringList rows;
    for (int i = 0; i < LBExt->count(); ++i)
        rows.append(LBExt->item(i)->text());
    return rows;
}

bool TFExt::eventFilter(QObject* watched, QEvent* event)
{
    // EExtKeyDown stands last because it changes the list: it may run only for a key press in the
    // input field. That check also makes the cast valid. Returning true ends the handling of the
    // key there.
    if (watched == EExt && event->type() == QEvent::KeyPress
        && EExtKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return ModalDialog::eventFilter(watched, event);
}

void TFExt::FormShow()
{
    EExt->setFocus();
}

bool TFExt::EExtKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    LBExt->addItem(EExt->text());
    EExt->clear();
    // Must come before the button is disabled, as a change of the current row calls LBExtClick.
    clearFocusedRow();
    BDelete->setEnabled(false);
    return true;
}

void TFExt::LBExtClick()
{
    // Clearing the current row also arrives here, with row -1, and must not enable the button.
    if (LBExt->currentRow() >= 0)
        BDelete->setEnabled(true);
}

void TFExt::BDeleteClick()
{
    // From the last row, so that the rows still to visit keep their indexes.
    for (int i = LBExt->count() - 1; i >= 0; --i)
        if (LBExt->item(i)->isSelected())
            delete LBExt->takeItem(i);
    clearFocusedRow();
    // Stays after the removal: when the current row is taken out, Qt makes a neighbour current,
    // and LBExtClick then enables the button although nothing has been chosen.
    BDelete->setEnabled(false);
    EExt->setFocus();
}

void TFExt::BOKClick()
{
    done(ResultOK);
}

void TFExt::clearFocusedRow()
{
    LBExt->selectionModel()->clearCurrentIndex();
}
