#pragma once
// Plays a WAV file held in memory through SDL audio: 0 waits until the sound has
// finished, 1 returns at once, 2 loops until another sound is played. Starting a
// sound stops the previous one. Without an audio device nothing is played.
#include <QByteArray>

namespace vesk::db {

enum class SoundMode { Wait = 0, Background = 1, Loop = 2 };

// False when the bytes are no WAV file SDL can read or no device opens.
bool playWavFromMemory(const QByteArray &wav, SoundMode mode);
void stopMemorySound();

} // namespace vesk::db
