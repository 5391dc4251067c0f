#include "winglue/WavePlayer.h"

WavePlayer::WavePlayer() = default;
WavePlayer::~WavePlayer() = default;

void WavePlayer::play(const QString&) {}
