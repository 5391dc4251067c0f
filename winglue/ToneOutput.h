#pragma once

class QThread;

// Tones synthesized and played through Qt's audio output.
class ToneOutput {
public:
    ToneOutput();
    ~ToneOutput();
    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

    // Plays a tone of Frequency hertz and returns after Ms milliseconds, also when there is
    // no audio device; frequencies outside 37 to 32767 Hz give silence of that length.
    void play(int frequency, int ms);

    static constexpr int MinFrequency = 37;
    static constexpr int MaxFrequency = 32767;

private:
    class Player;
    // The audio output lives on a thread of its own, so it plays while the caller waits and
    // a stalled audio system can never hold the caller up.
    QThread* m_thread = nullptr;
    Player* m_player = nullptr;
};
