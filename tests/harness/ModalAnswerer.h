#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;

// Answers the program's modal dialogs as a user would: each time one is shown, the next
// queued step runs its action (take the files off the medium, swap it, ...) and presses the
// named button. A dialog with no step left is counted as unexpected and aborted (or closed).
class ModalAnswerer : public QObject {
public:
    using Action = std::function<void(QDialog* dialog)>;
    ModalAnswerer();
    ~ModalAnswerer() override;

    // Button "<close>" closes the dialog by its close box instead of pressing a button.
    void answer(const QString& button, Action before = {});
    // Answers every further dialog with Button (after Before), without limit.
    void answerAlways(const QString& button, Action before = {});
    // Answers the next dialog with Button (after Before), ahead of the queued steps; it is
    // not counted among the shown ones (a test's look at what a dialog shows).
    void answerNextUncounted(const QString& button, Action before);

    int shown() const { return m_labels.size(); }
    int unexpected() const { return m_unexpected; }
    int pending() const { return m_steps.size(); }
    // The text of each shown dialog's Label1, in order.
    const QStringList& labels() const { return m_labels; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void respond(QDialog* dialog);
    void reject(QDialog* dialog);
    struct Step {
        QString button;
        Action before;
        bool counted = true;
    };
    QList<Step> m_steps;
    std::optional<Step> m_always;
    QStringList m_labels;
    int m_unexpected = 0;
};
