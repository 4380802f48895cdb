/*
 * Plays one in-memory WAV sound at a time through SDL's queued audio. The file-scope g_playing
 * holds the open device, the decoded samples and, in Loop mode, the refill timer. Each play first
 * stops the previous sound, so two sounds never share the device or the timer.
 */
#include "data/memorysound.h"

#include <QTimer>
#include <SDL.h>

namespace vesk::db {
namespace {
struct Playing {
    SDL_AudioDeviceID device = 0;
    QByteArray pcm;
    QTimer *refill = nullptr;
};
Playing g_playing;
} // namespace

void stopMemorySound() {
    if (g_playing.refill) {
        g_playing.refill->stop();
        g_playing.refill->deleteLater();
        g_playing.refill = nullptr;
    }
    if (g_playing.device) SDL_CloseAudioDevice(g_playing.device);
    g_playing.device = 0;
    g_playing.pcm.clear();
}

bool playWavFromMemory(const QByteArray &wav, SoundMode mode) {
    stopMemorySound();
    if (wav.isEmpty()) return false;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec spec{};
    Uint8 *buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops *rw = SDL_RWFromConstMem(wav.constData(), static_cast<int>(wav.size()));
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return false;
    // The samples are copied so SDL's buffer can be freed at once while Loop mode keeps re-queuing
    // the copy.
    g_playing.pcm = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(length));
    SDL_FreeWAV(buffer);
    // With no callback the device runs in queue mode, which SDL_QueueAudio needs.
    spec.callback = nullptr;
    g_playing.device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    if (g_playing.device == 0) {
        g_playing.pcm.clear();
        return false;
    }
    const auto queue = [] {
        SDL_QueueAudio(g_playing.device, g_playing.pcm.constData(),
                       static_cast<Uint32>(g_playing.pcm.size()));
    };
    queue();
    SDL_PauseAudioDevice(g_playing.device, 0);
    if (mode == SoundMode::Wait) {
        while (SDL_GetQueuedAudioSize(g_playing.device) > 0)
            SDL_Delay(1);
        SDL_Delay(50); // what left the queue still sits in the device buffer
        stopMemorySound();
    } else if (mode == SoundMode::Loop) {
        g_playing.refill = new QTimer();
        // Every 20 ms, one whole copy is queued again once less than half a copy is left. For
        // 88,200 bytes of samples, a refill happens when fewer than 44,100 bytes remain queued.
        QObject::connect(g_playing.refill, &QTimer::timeout, [queue] {
            if (g_playing.device &&
                SDL_GetQueuedAudioSize(g_playing.device) < static_cast<Uint32>(g_playing.pcm.size()) / 2)
                queue();
        });
        g_playing.refill->start(20);
    }
    return true;
}

} // namespace vesk::db
