// Tone playback through SDL2 audio: blocks until played; no output device, no sound.
#include "app/kelpounit.h"

#include <SDL.h>
#include <cstdio>

void PlaySound() {
    if (Samples.empty()) {
        std::printf("Error: No audio has been created yet.\n");
        std::fflush(stdout);
        return;
    }
    if (fmt.nSamplesPerSec == 0) InitAudioSys();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(fmt.nSamplesPerSec);
    want.format = AUDIO_S32SYS;
    want.channels = static_cast<Uint8>(fmt.nChannels);
    want.samples = 1024;
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) return;
    const Uint32 bytes = static_cast<Uint32>(Samples.size() * fmt.nChannels * 4);
    if (SDL_QueueAudio(dev, Samples.data(), bytes) == 0) {
        SDL_PauseAudioDevice(dev, 0);
        while (SDL_GetQueuedAudioSize(dev) > 0)
            SDL_Delay(1);
        // What left the queue still sits in the device buffer: let it drain.
        SDL_Delay(static_cast<Uint32>(1000.0 * have.samples / (have.freq > 0 ? have.freq : 44100)) + 1);
    }
    SDL_CloseAudioDevice(dev);
}
