#pragma once
// Sounds and videos from memory (the bytes of "veskmedia" or the side database)
// through one player on Qt Multimedia, never through a file. Blocking, in the
// background or looped; silent where the machine has no audio device. Tests
// install a recording player in its place.
#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

namespace vesk::kit {

enum class PlayMode { Wait, Background, Loop };

struct MediaItem {
    QByteArray bytes;
    QString name; // for messages and the format hint (".wav", ".mp4" ...)
    PlayMode mode = PlayMode::Wait;
    QObject *videoOutput = nullptr; // a video widget or sink; nullptr for sound
};

class MediaPlayer {
  public:
    virtual ~MediaPlayer() = default;
    // False when the bytes cannot be played; Wait returns when playing ends.
    virtual bool play(const MediaItem &item) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

// The installed player (Qt Multimedia unless a test installed another).
MediaPlayer &media();
// Installs a player (not owned); nullptr restores the real one. Returns the previous.
MediaPlayer *setMediaPlayer(MediaPlayer *player);

} // namespace vesk::kit
