#pragma once
#include <QString>

// How a folder walk or a size calculation talks to whoever runs it: the window, a test.
class JobHost {
public:
    virtual ~JobHost() = default;
    // Whether the job is still wanted: false once the user stopped it.
    virtual bool Wanted() = 0;
    // The status line.
    virtual void ShowStatus(const QString& text) = 0;
};
