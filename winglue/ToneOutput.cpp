#include "winglue/ToneOutput.h"

#include <chrono>
#include <thread>

ToneOutput::ToneOutput() = default;
ToneOutput::~ToneOutput() = default;

void ToneOutput::play(int /*frequency*/, int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
