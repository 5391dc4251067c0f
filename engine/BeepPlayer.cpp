/*
 * Plays queued beep scripts one at a time on a job thread. The script being played stays at the
 * front of the queue until it finishes, so a size of 1 right after an append means nothing was
 * playing.
 */
#include "engine/BeepPlayer.h"
#include "winglue/Port.h"

void BeepPlayer::Play(const BeepScript& script, std::function<void()> then)
{
    m_waiting.emplace_back(script, std::move(then));
    if (m_waiting.size() == 1)
        playNext();
}

void BeepPlayer::playNext()
{
    m_job.Start(
        [this, commands = m_waiting.front().first.commands] {
            for (const BeepCommand& command : commands) {
                // Asked before each command, so a stop takes effect once the current tone or pause
                // ends.
                if (!m_job.Wanted())
                    return;
                if (command.kind == BeepCommand::Tone)
                    m_port.Beep(command.frequency, command.ms);
                else
                    m_port.Sleep(command.ms);
            }
        },
        [this] {
            // Moved out first, since pop_front destroys the entry holding it.
            const std::function<void()> then = std::move(m_waiting.front().second);
            m_waiting.pop_front();
            if (!m_waiting.empty())
                playNext();
            if (then)
                then();
        });
}
