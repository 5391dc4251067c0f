/*
 * Edits the program settings in a form: start position and size, three options and the history
 * folder. setSettings loads the controls, and after OK the caller collects them through settings;
 * the controls are the only store, and nothing is saved here. The folder field cannot be typed in,
 * so it changes through the folder dialog or is emptied with Delete, which eventFilter catches.
 * Each change of its text also updates its tooltip.
 */
#include "dialogs/TFProgramSetting.h"
#include "support/FileDir.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

namespace {

// The folder part of a path, without its final "/" ("/" itself stays).
QString FolderOf(const QString& path)
{
    // Gives "/home/u/logs" for "/home/u/logs/", but "/home/u" for "/home/u/logs", so the field's
    // final slash decides which folder comes out. A text without a slash, the empty one included,
    // gives an empty result.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}
}

TFProgramSetting::TFProgramSetting(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ設定"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FProgramSetting"));

    GroupBox1 = Named(new QGroupBox(QStringLiteral("起動時位置指定"), this), "GroupBox1");
    Label1 = Named(new QLabel(QStringLiteral("左位置(&L)"), GroupBox1), "Label1");
    // UpDown also hands back the edit field inside the spin box through its last argument. The
    // loop below uses these fields, so it has to follow all four calls.
    UDLeft = UpDown(GroupBox1, "UDLeft", "ELeft", SettingKeys::Left.min, SettingKeys::Left.max, &ELeft);
    Label2 = Named(new QLabel(QStringLiteral("上位置(&T)"), GroupBox1), "Label2");
    UDTop = UpDown(GroupBox1, "UDTop", "ETop", SettingKeys::Top.min, SettingKeys::Top.max, &ETop);
    Label3 = Named(new QLabel(QStringLiteral("横幅(&W)"), GroupBox1), "Label3");
    UDWidth = UpDown(GroupBox1, "UDWidth", "EWidth", SettingKeys::Width.min, SettingKeys::Width.max, &EWidth);
    Label4 = Named(new QLabel(QStringLiteral("縦幅(&H)"), GroupBox1), "Label4");
    UDHeight = UpDown(GroupBox1, "UDHeight", "EHeight", SettingKeys::Height.min, SettingKeys::Height.max, &EHeight);
    // Each label names its spin box, and the field inside, which assistive technology
    // reaches on its own, by the same name.
    for (auto [label, box, edit] : {std::tuple{Label1, UDLeft, ELeft}, std::tuple{Label2, UDTop, ETop},
                                    std::tuple{Label3, UDWidth, EWidth}, std::tuple{Label4, UDHeight, EHeight}}) {
        // The buddy makes the label's Alt shortcut move the focus to the spin box.
        label->setBuddy(box);
        edit->setAccessibleName(WithoutMnemonic(label->text()));
    }
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(UDLeft, 0, 1);
    grid->addWidget(Label2, 0, 2);
    grid->addWidget(UDTop, 0, 3);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(UDWidth, 1, 1);
    grid->addWidget(Label4, 1, 2);
    grid->addWidget(UDHeight, 1, 3);

    CBFolderSort = Named(new QCheckBox(QStringLiteral("ﾌｫﾙﾀﾞをｿｰﾄする(&S)"), this), "CBFolderSort");
    CBVerify = Named(new QCheckBox(QStringLiteral("ｺﾋﾟｰ後に照合する(&V)"), this), "CBVerify");
    CBVerify->setToolTip(QStringLiteral("ｺﾋﾟｰしたﾌｧｲﾙをﾒﾃﾞｨｱから読み戻して元のﾌｧｲﾙと比べます"));
    // Repeats the tooltip as a description, so that the explanation does not depend on hovering
    // with the mouse.
    CBVerify->setAccessibleDescription(CBVerify->toolTip());
    CBCatalogue = Named(new QCheckBox(QStringLiteral("ﾒﾃﾞｨｱに目録を書く(&M)"), this), "CBCatalogue");
    CBCatalogue->setToolTip(QStringLiteral("ﾒﾃﾞｨｱごとに、ｺﾋﾟｰしたﾌｧｲﾙの一覧とﾊｯｼｭをそのﾒﾃﾞｨｱに書きます"));
    CBCatalogue->setAccessibleDescription(CBCatalogue->toolTip());

    Label5 = Named(new QLabel(QStringLiteral("履歴ﾌｫﾙﾀﾞ名(&F)"), this), "Label5");
    ELogFolder = Named(new QLineEdit(this), "ELogFolder");
    ELogFolder->setReadOnly(true);
    // A click still gives the field the focus, which it needs for the Delete key to reach it.
    ELogFolder->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    ELogFolder->installEventFilter(this);
    Label5->setBuddy(ELogFolder);
    BLogFolder = Named(new QPushButton(QStringLiteral("...(&B)"), this), "BLogFolder");
    BLogFolder->setAccessibleName(QStringLiteral("履歴ﾌｫﾙﾀﾞ指定")); // its caption "..." says nothing
    BLogFolder->setAccessibleDescription(QStringLiteral("履歴ﾌｫﾙﾀﾞを選びます"));
    // Measured without the "&", which marks the shortcut and is not drawn. The 16 extra pixels
    // leave room around the text.
    BLogFolder->setFixedWidth(BLogFolder->fontMetrics().horizontalAdvance(QStringLiteral("...(B)")) + 16);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(Label5);
    logRow->addWidget(ELogFolder, 1);
    logRow->addWidget(BLogFolder);

    BOK = Named(new QPushButton(QStringLiteral("OK(&O)"), this), "BOK");
    BCancel = Named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), this), "BCancel");
    BOK->setDefault(true); // Enter presses it, or the button that has the focus
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(GroupBox1);
    column->addWidget(CBFolderSort);
    column->addWidget(CBVerify);
    column->addWidget(CBCatalogue);
    column->addLayout(logRow);
    column->addStretch(1);
    column->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(254, 207)));

    // Connected before any settings are loaded, so the first folder put into the field gets its
    // tooltip too.
    connect(ELogFolder, &QLineEdit::textChanged, this, guarded(&TFProgramSetting::ELogFolderChange));
    connect(BLogFolder, &QPushButton::clicked, this, guarded(&TFProgramSetting::BLogFolderClick));
    connect(BOK, &QPushButton::clicked, this, guarded(&TFProgramSetting::BOKClick));
    connect(BCancel, &QPushButton::clicked, this, guarded(&TFProgramSetting::BCancelClick));
    NameByCaptions();
}

void TFProgramSetting::setSettings(const ProgramSettings& settings)
{
    // A window partly off the top or left edge shows 0.
    UDTop->setValue(settings.top);
    // setValue moves a number outside the spin box's range to the nearest limit, so settings can
    // return other numbers than were passed in here.
    UDLeft->setValue(settings.left);
    UDWidth->setValue(settings.width);
    UDHeight->setValue(settings.height);
    ELogFolder->setText(settings.FLogFolder);
    CBFolderSort->setChecked(settings.folderSort);
    CBVerify->setChecked(settings.verify);
    CBCatalogue->setChecked(settings.catalogue);
}

// Designated initialisers must follow the order in which ProgramSettings declares its members, so
// a new one has to be put in its declared place.
ProgramSettings TFProgramSetting::settings() const
{
    // A spin box's value is always within its range, whatever was typed into its edit.
    return {.left = UDLeft->value(), .top = UDTop->value(), .width = UDWidth->value(),
            .height = UDHeight->value(), .folderSort = CBFolderSort->isChecked(),
            .FLogFolder = ELogFolder->text(), .verify = CBVerify->isChecked(),
            .catalogue = CBCatalogue->isChecked()};
}

bool TFProgramSetting::eventFilter(QObject* watched, QEvent* event)
{
    // The key is passed on even after it was handled. That does no harm, as a read-only field does
    // not edit its text on Delete.
    if (watched == ELogFolder && event->type() == QEvent::KeyPress)
        ELogFolderKeyDown(static_cast<QKeyEvent*>(event)->key());
    return ModalDialog::eventFilter(watched, event);
}

void TFProgramSetting::FormShow()
{
    BOK->setFocus();
}

void TFProgramSetting::BLogFolderClick()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Folder;
    request.title = QStringLiteral("履歴ﾌｫﾙﾀﾞ指定");
    // Opens in the current history folder, or in the home folder when the field is empty, since
    // FolderOf then returns nothing and StartFolder steps in.
    request.directory = StartFolder(FolderOf(ELogFolder->text()));
    const QStringList chosen = prompts().FileDialog(this, request);
    // Cancelling leaves the folder as it was. The final slash matters next time: with it FolderOf
    // gives the chosen folder itself, without it the one above.
    if (!chosen.isEmpty())
        ELogFolder->setText(WithFinalSlash(chosen.first()));
}

void TFProgramSetting::ELogFolderKeyDown(int key)
{
    // The way to have no history folder at all, since the folder dialog can only replace one path
    // by another.
    if (key == Qt::Key_Delete)
        ELogFolder->clear();
}

void TFProgramSetting::ELogFolderChange()
{
    // A path longer than the field can be read in full this way.
    ELogFolder->setToolTip(ELogFolder->text());
}

void TFProgramSetting::BOKClick()
{
    // Only ends the dialog; the controls keep their values for the caller to read.
    done(ResultOK);
}
