#pragma once

// Tones synthesized and played through Qt's audio output.
class ToneOutput {
public:
    ToneOutput();
    ~ToneOutput();
    // Plays a tone of Frequency hertz and returns after Ms milliseconds, also when there is
    // no audio device; frequencies outside 37 to 32767 Hz give silence of that length.
    void play(int frequency, int ms);
};
