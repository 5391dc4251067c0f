#pragma once
#include <QString>

// Wave files played asynchronously.
class WavePlayer {
public:
    WavePlayer();
    ~WavePlayer();
    // Starts the file and returns at once; an unplayable file gives silence.
    void play(const QString& file);
};
