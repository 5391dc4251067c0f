/*
 * Filters the whole application's events for modal dialogs being shown and answers them from a
 * queue of steps, or with the standing answer once the queue is empty. The filter only schedules
 * the answer; respond() then picks the step, runs its action and presses the button. A dialog
 * without a step or without the named button is counted as unexpected and rejected.
 */
#include "tests/harness/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

ModalAnswerer::ModalAnswerer()
{
    qApp->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
}

void ModalAnswerer::answer(const QString& button, Action before)
{
    m_steps.append({button, std::move(before)});
}

void ModalAnswerer::answerAlways(const QString& button, Action before)
{
    m_always = Step{button, std::move(before)};
}

void ModalAnswerer::answerNextUncounted(const QString& button, Action before)
{
    // Of two calls in a row, the later one is answered first.
    m_steps.prepend({button, std::move(before), false});
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isModal()) {
            QPointer<QDialog> guard(dialog);
            // The answer waits for the event loop, as Show arrives while the dialog is still
            // opening; by then it may be hidden or deleted.
            QTimer::singleShot(0, this, [this, guard] {
                if (guard && guard->isVisible())
                    respond(guard);
            });
        }
    }
    return false;
}

void ModalAnswerer::respond(QDialog* dialog)
{
    std::optional<Step> step;
    // Taken out before it acts, so a dialog opened by its action or click meets the next step.
    if (!m_steps.isEmpty())
        step = m_steps.takeFirst();
    else
        step = m_always;
    if (!step || step->counted) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("Label1"));
        m_labels.append(label ? label->text() : QString());
    }
    if (!step) {
        ++m_unexpected;
        reject(dialog);
        return;
    }
    if (step->before)
        step->before(dialog);
    if (step->button == QLatin1String("<close>")) {
        dialog->close();
        return;
    }
    auto* button = dialog->findChild<QAbstractButton*>(step->button);
    if (!button) {
        ++m_unexpected;
        reject(dialog);
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void ModalAnswerer::reject(QDialog* dialog)
{
    // An abort button ends what asked; closing would only make it ask again.
    if (auto* abort = dialog->findChild<QAbstractButton*>(QStringLiteral("BAbort")))
        abort->click();
    else
        dialog->reject();
}
