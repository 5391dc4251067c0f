#pragma once
#include <QString>

class QThread;

// Wave files played asynchronously.
class WavePlayer {
public:
    WavePlayer();
    ~WavePlayer();
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;

    // Starts the file and returns at once, ending the one that plays; a file that cannot be
    // played gives silence.
    void play(const QString& file);

private:
    class Player;
    QThread* m_thread = nullptr; // made at the first sound
    Player* m_player = nullptr;
};
