/*
 * Plays one in-memory item at a time through a Qt Multimedia player that is built afresh for every
 * play. The bytes reach the player through a QBuffer used as the source device, with the item's
 * name in a URL as the format hint. Wait mode blocks in a local event loop until the media ends,
 * fails or the time limit passes. Background and Loop return at once and keep the player alive
 * until the next play or stop. media() hands out an installed replacement or, by default, the real
 * player built on first use.
 */
#include "tasks/kit/mediaplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace vesk::kit {
namespace {

// Longest a blocking play may hold the task when the back end never reports the end.
constexpr int kWaitLimitMs = 10 * 60 * 1000;

class QtMediaPlayer final : public MediaPlayer {
  public:
    bool play(const MediaItem &item) override {
        // Any earlier item is stopped and its objects released, so only one item plays at a time.
        stop();
        if (item.bytes.isEmpty()) return false;
        player_ = std::make_unique<QMediaPlayer>();
        // Without a device the back end still runs the sound to its end, silently.
        audio_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(audio_.get());
        if (item.videoOutput) player_->setVideoOutput(item.videoOutput);
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(item.bytes);
        buffer_->open(QIODevice::ReadOnly);
        player_->setLoops(item.mode == PlayMode::Loop ? QMediaPlayer::Infinite : 1);
        // The name's suffix tells the back end the format; nothing is read from a path.
        player_->setSourceDevice(buffer_.get(), QUrl(QStringLiteral("memory:") + item.name));
        if (player_->error() != QMediaPlayer::NoError) {
            qWarning("media: %s: %s", qPrintable(item.name), qPrintable(player_->errorString()));
            return false;
        }
        player_->play();
        if (item.mode != PlayMode::Wait) return true;

        // The connections below use this loop as their context, so they end when play returns.
        QEventLoop loop;
        bool failed = false;
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &loop,
                         [&](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::EndOfMedia) loop.quit();
                             if (s == QMediaPlayer::InvalidMedia) failed = true, loop.quit();
                         });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, &loop, [&] {
            qWarning("media: %s: %s", qPrintable(item.name), qPrintable(player_->errorString()));
            failed = true, loop.quit();
        });
        // Reaching the limit quits without setting failed, so play still returns true.
        QTimer::singleShot(kWaitLimitMs, &loop, &QEventLoop::quit);
        // User input is held back while waiting, so key presses are not handled in the middle of a
        // sound.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        stop();
        return !failed;
    }
    void stop() override {
        if (player_) player_->stop();
        // The player is released before the output and the buffer it refers to.
        player_.reset();
        audio_.reset();
        buffer_.reset();
    }
    bool playing() const override {
        return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    }

  private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    std::unique_ptr<QBuffer> buffer_;
};

QtMediaPlayer &realPlayer() {
    static QtMediaPlayer p;
    return p;
}
MediaPlayer *g_player = nullptr;

} // namespace

MediaPlayer &media() {
    return g_player ? *g_player : realPlayer();
}

MediaPlayer *setMediaPlayer(MediaPlayer *player) {
    MediaPlayer *previous = g_player;
    g_player = player;
    return previous;
}

} // namespace vesk::kit
