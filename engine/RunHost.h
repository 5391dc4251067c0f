#pragma once
#include "winglue/Port.h"

#include <QString>
#include <functional>

// How a copy run or a differential copy talks to whoever runs it: the window, a test's
// script, a benchmark.

// The exchange dialog's answers, as its modal results.
enum class ExchangeAnswer { OK = 1, Closed = 2, Abort = 3 };

struct ExchangeRequest {
    int mediumNo = 0; // the medium asked for
    QString text;     // "2枚目のﾒﾃﾞｨｱを挿入してください"
    QString cause;    // why the next medium is asked for
};

// The run's progress bar: done of total in ten-thousandths, its text and its tooltip.
struct ProgressView {
    int permyriad = 0;
    QString text;
    QString toolTip;
    bool operator==(const ProgressView&) const = default;
};

// A folder row while the copy run goes: grayed while its files are copied, unchecked once
// they are.
enum class RowState { Copying, Done };

// What the run shows and asks, on the run's own thread; each call returns once it is done.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Whether the run is still wanted: false once the user aborted.
    virtual bool Wanted() = 0;
    // Lets the caller's loop run: between files and between the entries of a folder search.
    virtual void LetLoopRun() = 0;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void ShowProgress(const ProgressView& progress) = 0;
    // The window's caption: when the next exchange is due.
    virtual void ShowCaption(const QString& caption) = 0;
    virtual void RowChanged(int row, RowState state) = 0;
    // The chosen drive now holds Drive: its medium mounted elsewhere, or another drive that
    // took the next medium.
    virtual void MediumChanged(const RemovableDrive& drive) = 0;
    // Asks for the next medium; the user's answer.
    virtual ExchangeAnswer AskForNextMedium(const ExchangeRequest& request) = 0;
    // Waits up to Ms for a medium to come; returns early when the mount table changes or the
    // run is no longer wanted.
    virtual void WaitForMedium(int ms) = 0;
    // A message the user sees before the run goes on.
    virtual void ShowMessage(const QString& text) = 0;
};

// What the window shows and asks for a run that goes on another thread: the same as RunHost
// less what the thread answers itself, on the window's own thread. The answer to an
// exchange may come later, from the window's loop.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void ShowProgress(const ProgressView& progress) = 0;
    virtual void ShowCaption(const QString& caption) = 0;
    virtual void RowChanged(int row, RowState state) = 0;
    virtual void MediumChanged(const RemovableDrive& drive) = 0;
    virtual void AskForNextMedium(const ExchangeRequest& request,
                                  std::function<void(ExchangeAnswer)> answered) = 0;
    virtual void ShowMessage(const QString& text) = 0;
};
