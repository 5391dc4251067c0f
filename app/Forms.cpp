#include "app/Forms.h"

#include <QApplication>
#include <QIcon>

// The program's icon, from the resources built into the window's library (outside any
// namespace: Q_INIT_RESOURCE declares a function of the resources).
static QIcon programIcon()
{
    Q_INIT_RESOURCE(brindlemar);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/icons/brindlemar-%1.png").arg(size), QSize(size, size));
    return icon;
}

std::unique_ptr<TForm1> CreateForms(const FormContext& context)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemar"));
    // The desktop entry and icon of an install bear this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brindlemar.Brindlemar"));
    QApplication::setWindowIcon(programIcon());
    return std::make_unique<TForm1>(context);
}
