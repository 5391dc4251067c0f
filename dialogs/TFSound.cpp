#include "dialogs/TFSound.h"
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/AppError.h"
#include "support/IniFile.h"
#include "support/stru3.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// A spin box that hands out its text field, so the field can carry a name of its own.
class UpDownEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    QLineEdit* field() const { return lineEdit(); }
};

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
}

TFSound::TFSound(QWidget* parent)
    : ModalDialog(parent, QStringLiteral("ｻｳﾝﾄﾞ設定"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FSound"));

    RBBeep = named(new QRadioButton(QStringLiteral("ﾋﾞｰﾌﾟ音設定"), this), "RBBeep");
    RBBeep->setChecked(true);
    EBeep = named(new QLineEdit(this), "EBeep");
    EBeep->setMinimumWidth(313);
    RBWave = named(new QRadioButton(QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙ設定"), this), "RBWave");
    EWave = named(new QLineEdit(this), "EWave");
    EWave->setReadOnly(true);
    EWave->setFocusPolicy(Qt::ClickFocus); // not on the Tab chain
    EWave->setMinimumWidth(265);
    BWave = named(new QPushButton(QStringLiteral("設定..."), this), "BWave");
    Label1 = named(new QLabel(QStringLiteral("ｻｳﾝﾄﾞ遅延時間(秒)"), this), "Label1");
    auto* upDown = new UpDownEdit(this);
    upDown->setRange(0, 600);
    upDown->setValue(0);
    upDown->setWrapping(false);
    UDSleepSecond = named<QSpinBox>(upDown, "UDSleepSecond");
    ESleepSecond = named(upDown->field(), "ESleepSecond");
    Label1->setBuddy(UDSleepSecond);
    BSoundTest = named(new QPushButton(QStringLiteral("ｻｳﾝﾄﾞﾃｽﾄ"), this), "BSoundTest");
    BOK = named(new QPushButton(QStringLiteral("OK"), this), "BOK");
    BCancel = named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this), "BCancel");
    for (QPushButton* b : {BWave, BSoundTest, BOK, BCancel})
        b->setAutoDefault(false); // no default button: Enter in a field presses nothing

    // For assistive technology: the radio buttons above the fields do not name them, and
    // the delay's label names its spin box but not the field inside.
    EBeep->setAccessibleName(QStringLiteral("ﾋﾞｰﾌﾟ音ｽｸﾘﾌﾟﾄ"));
    EBeep->setAccessibleDescription(QStringLiteral("例: s880:200 w100 s440:400 (s周波数:長さ w長さ)"));
    EWave->setAccessibleName(QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙ"));
    EWave->setAccessibleDescription(QStringLiteral("「設定...」で選びます"));
    BWave->setAccessibleDescription(QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙを選びます"));
    for (QWidget* delay : std::initializer_list<QWidget*>{UDSleepSecond, ESleepSecond}) {
        delay->setAccessibleName(Label1->text());
        delay->setAccessibleDescription(QStringLiteral("0 から 600 秒"));
    }

    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 16);
    grid->addWidget(RBBeep, 0, 0, 1, 3);
    grid->addWidget(EBeep, 1, 1, 1, 2);
    grid->addWidget(RBWave, 2, 0, 1, 3);
    grid->addWidget(EWave, 3, 1);
    grid->addWidget(BWave, 3, 2);
    auto* delay = new QHBoxLayout;
    delay->addWidget(Label1);
    delay->addWidget(UDSleepSecond);
    delay->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BSoundTest);
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(delay);
    column->addStretch(1);
    column->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(342, 211)));

    setTabOrder(RBBeep, EBeep);
    setTabOrder(EBeep, RBWave);
    setTabOrder(RBWave, BWave);
    setTabOrder(BWave, UDSleepSecond);
    setTabOrder(UDSleepSecond, BSoundTest);
    setTabOrder(BSoundTest, BOK);
    setTabOrder(BOK, BCancel);

    // Queued: an arrow key in the radio group focuses its button after the click.
    for (QRadioButton* option : {RBBeep, RBWave})
        connect(option, &QRadioButton::clicked, this, [this] { guarded(&TFSound::SoundSelect); },
                Qt::QueuedConnection);
    connect(BWave, &QPushButton::clicked, this, [this] { guarded(&TFSound::BWaveClick); });
    connect(BSoundTest, &QPushButton::clicked, this, [this] { guarded(&TFSound::BSoundTestClick); });
    connect(BOK, &QPushButton::clicked, this, [this] { guarded(&TFSound::BOKClick); });
    connect(BCancel, &QPushButton::clicked, this, [this] { guarded(&TFSound::BCancelClick); });
}

int TFSound::ShowModal()
{
    FormShow();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    return exec();
}

void TFSound::guarded(void (TFSound::*handler)())
{
    try {
        (this->*handler)();
    } catch (const AppError& error) {
        Form1->prompts().Error(this, error.message());
    } catch (const std::exception& error) {
        Form1->prompts().Error(this, QString::fromLocal8Bit(error.what()));
    }
}

void TFSound::FormShow()
{
    RBBeep->setChecked(Form1->FPlayBeep);
    RBWave->setChecked(!Form1->FPlayBeep);
    EBeep->setText(Form1->FBeepText);
    EWave->setText(Form1->FWaveFile);
    UDSleepSecond->setValue(Form1->FDelaySecond); // outside 0 to 600: the nearest end
    BOK->setFocus();
}

void TFSound::SoundSelect()
{
    if (RBBeep->isChecked())
        EBeep->setFocus();
    else if (RBWave->isChecked())
        BWave->setFocus();
}

void TFSound::BWaveClick()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::ExistingFile;
    request.title = QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙ設定");
    request.nameFilters = {QStringLiteral("ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav)"), QStringLiteral("全てのﾌｧｲﾙ (*.*)")};
    request.defaultSuffix = QStringLiteral("wav");
    if (!m_lastWaveFile.isEmpty()) {
        request.directory = QFileInfo(m_lastWaveFile).path();
        request.fileName = m_lastWaveFile;
    }
    const QStringList chosen = Form1->prompts().FileDialog(this, request);
    if (chosen.isEmpty())
        return;
    m_lastWaveFile = QFileInfo(chosen.first()).absoluteFilePath();
    EWave->setText(m_lastWaveFile);
}

void TFSound::BSoundTestClick()
{
    if (RBBeep->isChecked())
        Form1->PlaySoundSpec(EBeep->text());
    else if (RBWave->isChecked())
        Form1->PlaySoundSpec(EWave->text());
}

void TFSound::BOKClick()
{
    // A field left half-typed falls back to the last number it held, so 0 to 600 always.
    UDSleepSecond->interpretText();
    const int delay = UDSleepSecond->value();

    // 1. The running program's state, the texts as they stand.
    Form1->FWaveFile = EWave->text();
    Form1->FBeepText = EBeep->text();
    Form1->FPlayBeep = RBBeep->isChecked();
    Form1->FDelaySecond = delay;

    // 2. The settings file.
    IniFile ini(Form1->settingsFiles().user);
    ini.WriteString("Sound", "DiskFullWave", QuoteText(EWave->text().toUtf8(), '"'));
    ini.WriteString("Sound", "DiskFullBeep", QuoteText(EBeep->text().toUtf8(), '"'));
    ini.WriteBool("Sound", "PlayBeep", RBBeep->isChecked());
    ini.WriteInteger("Sound", "DelaySecond", delay);
    if (!ini.Save())
        Form1->prompts().Error(this, QStringLiteral("設定ﾌｧｲﾙ %1 に書き込めません").arg(Form1->settingsFiles().user));

    // 3.
    done(ResultOK);
}

void TFSound::BCancelClick()
{
    done(ResultClosed);
}
