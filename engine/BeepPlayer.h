#pragma once
#include "engine/JobThread.h"
#include "support/BeepScript.h"

#include <deque>
#include <functional>
#include <utility>

class Port;

// Plays beep scripts through the port on a thread of its own, one after another in the order
// they were asked for; each one's Then runs on the thread that made this object once it has
// played, so that thread never waits for a tone.
class BeepPlayer {
public:
    explicit BeepPlayer(Port& port) : m_port(port) {}

    void Play(const BeepScript& script, std::function<void()> then);

private:
    void playNext();

    Port& m_port;
    std::deque<std::pair<BeepScript, std::function<void()>>> m_waiting; // the first one plays
    JobThread m_job; // last: a script under way stops at its next command before the rest goes
};
