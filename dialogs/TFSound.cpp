/*
 * Lets the user pick a beep script or a wave file as the sound, set the delay before it and try it
 * out. The caller fills the fields with setSettings, shows the dialog and reads them back with
 * settings(); the widgets themselves hold the values in between. The two radio buttons decide
 * which text the test sends and where the focus goes. Playing is left to whoever receives
 * soundTestRequested.
 */
#include "dialogs/TFSound.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFSound::TFSound(QWidget* parent, Prompts& prompts)
    : ModalDialog(parent, prompts, QStringLiteral("ｻｳﾝﾄﾞ設定"), EscapeKey::Ignored)
{
    setObjectName(QStringLiteral("FSound"));

    RBBeep = Named(new QRadioButton(QStringLiteral("ﾋﾞｰﾌﾟ音設定(&B)"), this), "RBBeep");
    // Radio buttons with the same parent exclude each other, so from here on one of the two is
    // checked.
    RBBeep->setChecked(true);
    EBeep = Named(new QLineEdit(this), "EBeep");
    EBeep->setMinimumWidth(313);
    RBWave = Named(new QRadioButton(QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙ設定(&W)"), this), "RBWave");
    EWave = Named(new QLineEdit(this), "EWave");
    EWave->setReadOnly(true);
    EWave->setFocusPolicy(Qt::ClickFocus); // not on the Tab chain
    EWave->setMinimumWidth(265);
    BWave = Named(new QPushButton(QStringLiteral("設定(&F)..."), this), "BWave");
    Label1 = Named(new QLabel(QStringLiteral("ｻｳﾝﾄﾞ遅延時間(秒)(&D)"), this), "Label1");
    // UpDown also fills in ESleepSecond through the last argument, so this call must come before
    // the loop below that uses the field.
    UDSleepSecond = UpDown(this, "UDSleepSecond", "ESleepSecond", SettingKeys::DelaySecond.min,
                           SettingKeys::DelaySecond.max, &ESleepSecond);
    Label1->setBuddy(UDSleepSecond);
    BSoundTest = Named(new QPushButton(QStringLiteral("ｻｳﾝﾄﾞﾃｽﾄ(&T)"), this), "BSoundTest");
    BOK = Named(new QPushButton(QStringLiteral("OK(&O)"), this), "BOK");
    BCancel = Named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), this), "BCancel");
    BOK->setDefault(true); // Enter presses it, or the button that has the focus

    // For assistive technology: the radio buttons above the fields do not name them, and
    // the delay's label names its spin box but not the field inside.
    EBeep->setAccessibleName(QStringLiteral("ﾋﾞｰﾌﾟ音ｽｸﾘﾌﾟﾄ"));
    EBeep->setAccessibleDescription(QStringLiteral("例: s880:200 w100 s440:400 (s周波数:長さ w長さ)"));
    EWave->setAccessibleName(QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙ"));
    EWave->setAccessibleDescription(QStringLiteral("「設定...」で選びます"));
    BWave->setAccessibleDescription(QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙを選びます"));
    for (QWidget* delay : std::initializer_list<QWidget*>{UDSleepSecond, ESleepSecond}) {
        delay->setAccessibleName(WithoutMnemonic(Label1->text()));
        // The arguments fill the lower number first: the range is read out as 0 to 600 seconds.
        delay->setAccessibleDescription(QStringLiteral("%1 から %2 秒")
                                            .arg(SettingKeys::DelaySecond.min)
                                            .arg(SettingKeys::DelaySecond.max));
    }

    auto* grid = new QGridLayout;
    // The radio buttons span all columns from 0 while the fields start in column 1, so this width
    // indents each field below its button.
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
    // Taken after the layouts are filled, as the hint comes from them. The size is the larger one
    // in each direction: a hint of 360 x 200 gives 360 x 211.
    setFixedSize(sizeHint().expandedTo(QSize(342, 211)));

    // EWave is left out, in line with its click-only focus: Tab goes from RBWave straight to
    // BWave.
    setTabOrder(RBBeep, EBeep);
    setTabOrder(EBeep, RBWave);
    setTabOrder(RBWave, BWave);
    setTabOrder(BWave, UDSleepSecond);
    setTabOrder(UDSleepSecond, BSoundTest);
    setTabOrder(BSoundTest, BOK);
    setTabOrder(BOK, BCancel);

    // Queued: an arrow key in the radio group focuses its button after the click.
    for (QRadioButton* option : {RBBeep, RBWave})
        connect(option, &QRadioButton::clicked, this, guarded(&TFSound::SoundSelect), Qt::QueuedConnection);
    connect(BWave, &QPushButton::clicked, this, guarded(&TFSound::BWaveClick));
    connect(BSoundTest, &QPushButton::clicked, this, guarded(&TFSound::BSoundTestClick));
    connect(BOK, &QPushButton::clicked, this, guarded(&TFSound::BOKClick));
    connect(BCancel, &QPushButton::clicked, this, guarded(&TFSound::BCancelClick));
    NameByCaptions();
}

void TFSound::setSettings(const SoundSettings& settings)
{
    // Both calls are needed. The checked button of an exclusive group can't be unchecked directly,
    // so with FPlayBeep false this line changes nothing if RBBeep is checked, and checking RBWave
    // below is what clears it. setChecked doesn't emit clicked, so SoundSelect stays out of it and
    // the focus doesn't move.
    RBBeep->setChecked(settings.FPlayBeep);
    RBWave->setChecked(!settings.FPlayBeep);
    EBeep->setText(settings.FBeepText);
    EWave->setText(settings.FWaveFile);
    UDSleepSecond->setValue(settings.FDelaySecond);
}

SoundSettings TFSound::settings() const
{
    // Both texts are returned whichever button is checked, so the choice not in use is kept as
    // well.
    return {.FWaveFile = EWave->text(), .FBeepText = EBeep->text(), .FPlayBeep = RBBeep->isChecked(),
            .FDelaySecond = UDSleepSecond->value()};
}

void TFSound::FormShow()
{
    BOK->setFocus();
}

void TFSound::SoundSelect()
{
    // The focus goes to where the chosen sound is edited: the script field, or the button for the
    // file, since EWave is read-only.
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
    // Built from the last pick in this dialog object, not from EWave: a path handed in by
    // setSettings has no influence. After "/music/a.wav" the folder passed is "/music"; before the
    // first pick it is empty.
    request.directory = StartFolder(m_lastWaveFile.isEmpty() ? QString() : QFileInfo(m_lastWaveFile).path());
    request.fileName = m_lastWaveFile;
    const QStringList chosen = prompts().FileDialog(this, request);
    // Nothing chosen leaves both EWave and the remembered file as they were.
    if (chosen.isEmpty())
        return;
    m_lastWaveFile = QFileInfo(chosen.first()).absoluteFilePath();
    EWave->setText(m_lastWaveFile);
}

void TFSound::BSoundTestClick()
{
    // Sends the text as it stands in the field, before any OK, so a script can be tried while it
    // is being edited.
    if (RBBeep->isChecked())
        emit soundTestRequested(EBeep->text());
    else if (RBWave->isChecked())
        emit soundTestRequested(EWave->text());
}

void TFSound::BOKClick()
{
    // A field left half-typed falls back to the last number it held, so 0 to 600 always.
    UDSleepSecond->interpretText();
    done(ResultOK);
}
