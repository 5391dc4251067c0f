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
// every one of them is durable on a medium, checked again when its loop went through all its
// files and one of them is on no medium (given up, lost with a medium, or the run ended
// first). A row whose loop the run left stays grayed.
enum class RowState { Copying, Done, Unfinished };

// What a run shows and asks of whoever runs it, called on the run's own thread. A host that
// shows things elsewhere (the window, on its own thread) hands them over and returns; what
// the user answers later (the exchange dialog, a message) comes back through the callback,
// from any thread, now or later, and the run waits for it while it is still wanted.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Whether the run is still wanted: false once the user aborted.
    virtual bool Wanted() = 0;
    // Waits up to Ms for a medium to come; returns early when the mount table changes or the
    // run is no longer wanted.
    virtual void WaitForMedium(int ms) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void ShowProgress(const ProgressView& progress) = 0;
    // The window's caption: when the next exchange is due.
    virtual void ShowCaption(const QString& caption) = 0;
    virtual void RowChanged(int row, RowState state) = 0;
    // The chosen drive now holds Drive: its medium mounted elsewhere, or another drive that
    // took the next medium.
    virtual void MediumChanged(const RemovableDrive& drive) = 0;
    // Asks for the next medium; Answered gets the user's answer.
    virtual void AskForNextMedium(const ExchangeRequest& request, std::function<void(ExchangeAnswer)> answered) = 0;
    // A message the user sees before the run goes on; Seen once it was seen.
    virtual void ShowMessage(const QString& text, std::function<void()> seen) = 0;
};
