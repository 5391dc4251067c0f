// What assistive technology is told about the main window's controls.
#include "app/DriveComboAccessible.h"
#include "app/DriveComboBox.h"
#include "app/ProgressAccessible.h"
#include "app/TForm1.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

namespace {
// The interfaces of our own for the controls whose Qt ones tell the wrong thing: asked before
// Qt's, by the class names of the control and of its bases, most derived first.
QAccessibleInterface* ownInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String(DriveComboBox::staticMetaObject.className()))
        return new DriveComboAccessible(static_cast<DriveComboBox*>(object));
    if (className == QLatin1String(QProgressBar::staticMetaObject.className()))
        return new ProgressAccessible(static_cast<QProgressBar*>(object));
    return nullptr;
}
}

void TForm1::describeControls()
{
    QAccessible::installFactory(ownInterface); // once: a factory installed is not added again
    // Named for their role: the chosen drive is the drop-down's value, not its name.
    CBCopyTo->setAccessibleName(QStringLiteral("ｺﾋﾟｰ先"));
    CBCopyTo->view()->setAccessibleName(CBCopyTo->accessibleName());
    CLBFolderList->setAccessibleName(QStringLiteral("ﾌｫﾙﾀﾞ一覧"));
    CLBFolderList->setAccessibleDescription(QStringLiteral("ﾁｪｯｸしたﾌｫﾙﾀﾞをｺﾋﾟｰします"));
    // A label is read by its name only: the folder it shows is its description.
    LFromFolder->setAccessibleName(QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ"));
    LFromFolder->setAccessibleDescription(QStringLiteral("未指定"));
    CopyProgress->setAccessibleName(QStringLiteral("ｺﾋﾟｰ進行状況")); // the idle bar tells no value
}
