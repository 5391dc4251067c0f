#include "dialogs/TFProgramSetting.h"
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The folder part of a path, without its final "/" ("/" itself stays).
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString WithFinalSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QLabel* label(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false); // Enter means nothing dialog-wide
    return b;
}
}

TFProgramSetting::TFProgramSetting(QWidget* parent)
    : ModalDialog(parent, QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ設定"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FProgramSetting"));

    GroupBox1 = new QGroupBox(QStringLiteral("起動時位置指定"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = label("Label1", QStringLiteral("左位置"), GroupBox1);
    UDLeft = upDown("UDLeft", "ELeft", &ELeft);
    Label2 = label("Label2", QStringLiteral("上位置"), GroupBox1);
    UDTop = upDown("UDTop", "ETop", &ETop);
    Label3 = label("Label3", QStringLiteral("横幅"), GroupBox1);
    UDWidth = upDown("UDWidth", "EWidth", &EWidth);
    Label4 = label("Label4", QStringLiteral("縦幅"), GroupBox1);
    UDHeight = upDown("UDHeight", "EHeight", &EHeight);
    Label1->setBuddy(UDLeft);
    Label2->setBuddy(UDTop);
    Label3->setBuddy(UDWidth);
    Label4->setBuddy(UDHeight);
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(UDLeft, 0, 1);
    grid->addWidget(Label2, 0, 2);
    grid->addWidget(UDTop, 0, 3);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(UDWidth, 1, 1);
    grid->addWidget(Label4, 1, 2);
    grid->addWidget(UDHeight, 1, 3);

    CBFolderSort = new QCheckBox(QStringLiteral("ﾌｫﾙﾀﾞをｿｰﾄする"), this);
    CBFolderSort->setObjectName(QStringLiteral("CBFolderSort"));

    Label5 = label("Label5", QStringLiteral("履歴ﾌｫﾙﾀﾞ名"), this);
    ELogFolder = new QLineEdit(this);
    ELogFolder->setObjectName(QStringLiteral("ELogFolder"));
    ELogFolder->setReadOnly(true);
    ELogFolder->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    ELogFolder->installEventFilter(this);
    Label5->setBuddy(ELogFolder);
    BLogFolder = button("BLogFolder", QStringLiteral("..."), this);
    BLogFolder->setFixedWidth(BLogFolder->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(Label5);
    logRow->addWidget(ELogFolder, 1);
    logRow->addWidget(BLogFolder);

    BOK = button("BOK", QStringLiteral("OK"), this);
    BCancel = button("BCancel", QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(GroupBox1);
    column->addWidget(CBFolderSort);
    column->addLayout(logRow);
    column->addStretch(1);
    column->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(254, 207)));

    connect(ELogFolder, &QLineEdit::textChanged, this, &TFProgramSetting::ELogFolderChange);
    connect(BLogFolder, &QPushButton::clicked, this, &TFProgramSetting::BLogFolderClick);
    connect(BOK, &QPushButton::clicked, this, &TFProgramSetting::BOKClick);
    connect(BCancel, &QPushButton::clicked, this, &TFProgramSetting::BCancelClick);
}

QSpinBox* TFProgramSetting::upDown(const char* up, const char* edit, QLineEdit** editPart)
{
    auto* box = new QSpinBox(GroupBox1);
    box->setObjectName(QLatin1String(up));
    box->setRange(0, 32767);
    box->setWrapping(false);
    *editPart = box->findChild<QLineEdit*>();
    (*editPart)->setObjectName(QLatin1String(edit));
    return box;
}

void TFProgramSetting::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TFProgramSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ELogFolder && event->type() == QEvent::KeyPress)
        ELogFolderKeyDown(static_cast<QKeyEvent*>(event)->key());
    return ModalDialog::eventFilter(watched, event);
}

void TFProgramSetting::FormShow()
{
    // The window's present bounds; the up-downs hold 0 to 32767, so a window partly off
    // the top or left edge shows 0.
    UDTop->setValue(Form1->y());
    UDLeft->setValue(Form1->x());
    UDWidth->setValue(Form1->width());
    UDHeight->setValue(Form1->height());
    ELogFolder->setText(Form1->FLogFolder);
    CBFolderSort->setChecked(Form1->CLBFolderList->isSortingEnabled());
    BOK->setFocus();
}

void TFProgramSetting::BLogFolderClick()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Folder;
    request.title = QStringLiteral("履歴ﾌｫﾙﾀﾞ指定");
    request.directory = FolderOf(ELogFolder->text());
    const QStringList chosen = Form1->prompts().FileDialog(this, request);
    if (!chosen.isEmpty())
        ELogFolder->setText(WithFinalSlash(chosen.first()));
}

void TFProgramSetting::ELogFolderKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        ELogFolder->clear();
}

void TFProgramSetting::ELogFolderChange()
{
    ELogFolder->setToolTip(ELogFolder->text());
}

void TFProgramSetting::BOKClick()
{
    // A spin box's value is always within its range, whatever was typed into its edit.
    const int left = UDLeft->value();
    const int top = UDTop->value();
    const int width = UDWidth->value();
    const int height = UDHeight->value();
    const bool sort = CBFolderSort->isChecked();
    const QString logFolder = ELogFolder->text();

    bool saved;
    {
        IniFile ini(Form1->settingsFiles().user);
        ini.WriteInteger("Position", "Left", left);
        ini.WriteInteger("Position", "Top", top);
        ini.WriteInteger("Position", "Width", width);
        ini.WriteInteger("Position", "Height", height);
        ini.WriteBool("Program", "FolderSort", sort);
        ini.WriteString("Program", "LogFolder", logFolder.toUtf8());
        saved = ini.Save();
    }

    Form1->move(left, top);
    Form1->resize(width, height);
    Form1->FLogFolder = logFolder;
    QListWidget* list = Form1->CLBFolderList;
    list->setSortingEnabled(sort);
    if (sort)
        list->sortItems(); // the present rows; later rows are inserted in order
    done(ResultOK);

    if (!saved)
        Form1->prompts().Error(Form1, QStringLiteral("設定ﾌｧｲﾙ %1 に書き込めません").arg(Form1->settingsFiles().user));
}

void TFProgramSetting::BCancelClick()
{
    done(ResultClosed);
}
