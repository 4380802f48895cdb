// The kit's timers on the virtual clock, its form base's input gate and window
// handling, and media played from memory.
#include "app/clock.h"
#include "curriculum/lessons.h"
#include "support/taskfixture.h"
#include "tasks/kit/mediaplayer.h"
#include "tasks/kit/responseclock.h"
#include "tasks/kit/taskform.h"
#include "tasks/kit/tasktimer.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

// A repeating 100 ms timer and a 250 ms single shot are started together. The single shot's times
// are pushed negated so its entries stand apart from the repeating timer's in the shared list. Ten
// periods pass inside the busy-wait, yet the catch-up gives only one firing per timer, not one per
// missed period.
TEST(TaskTimer, FiresAtItsVirtualTimesNeverDuringABusyWait) {
    ScopedVirtualClock clock;
    kit::TaskTimer repeating, once;
    once.setSingleShot(true);
    std::vector<double> fired;
    QObject::connect(&repeating, &kit::TaskTimer::timeout, [&] { fired.push_back(clock->nowMs()); });
    QObject::connect(&once, &kit::TaskTimer::timeout, [&] { fired.push_back(-clock->nowMs()); });
    const double t0 = clock->nowMs();
    repeating.start(100);
    once.start(250);
    clock->advanceMs(1000); // a busy-wait: nothing fires inside it
    EXPECT_TRUE(fired.empty());
    clock->runDue(); // overdue timers fire once each when the handler returns
    ASSERT_EQ(fired.size(), 2u);
    fired.clear();
    // The repeating timer counts on from the catch-up at 1000, so it fires at 1100, 1200 and 1300.
    // The single shot already spent its one firing in runDue, so all three entries belong to the
    // repeating timer.
    clock->runFor(300);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(fired[0] - t0, 1100);
    EXPECT_DOUBLE_EQ(fired[2] - t0, 1300);
    EXPECT_FALSE(once.isActive());
    // Once stopped, a further virtual second adds nothing, so the count stays at three.
    repeating.stop();
    clock->runFor(1000);
    EXPECT_EQ(fired.size(), 3u);
}

// A response counts only once the elapsed time has reached the floor. 19.99 ms against a floor of
// 20 is refused, while exactly 20 is taken. The value taken is the elapsed virtual time itself,
// for example 312.5 for the last case.
TEST(ResponseClock, IgnoresResponsesUnderTheFloor) {
    ScopedVirtualClock clock;
    struct Case {
        double floor, after;
        bool taken;
    } cases[] = {{20, 0, false}, {20, 19.99, false}, {20, 20, true}, {50, 49, false}, {50, 312.5, true}};
    for (const Case &c : cases) {
        kit::ResponseClock rt(c.floor);
        EXPECT_FALSE(rt.take()) << "not started";
        rt.start();
        clock->advanceMs(c.after);
        const auto taken = rt.take();
        EXPECT_EQ(taken.has_value(), c.taken) << c.floor << "/" << c.after;
        if (taken) {
            EXPECT_DOUBLE_EQ(*taken, c.after);
        }
    }
}

namespace {
// A form with one response area, to see what the base does with input.
class ProbeForm : public kit::TaskForm {
  public:
    // The form has two buttons. area is the one response area. other counts its own clicks, to
    // show that keys never click a focused button while real clicks still do.
    ProbeForm() : TaskForm("probeform", "Probe") {
        area = new QPushButton("area", this);
        other = new QPushButton("other", this);
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
    }
    QPushButton *area, *other;
    std::vector<kit::KeyPress> keys;
    std::vector<kit::MouseButton> presses;
    int otherClicks = 0;

  protected:
    // Every key is recorded. Only Tab is reported as not handled.
    bool TaskKey(const kit::KeyPress &k) override {
        keys.push_back(k);
        return k.key != Qt::Key_Tab;
    }
    // Presses on any widget other than area return false and are not recorded.
    bool TaskMouse(QWidget *target, kit::MouseButton b) override {
        if (target != area) return false;
        presses.push_back(b);
        return true;
    }
};

// Builds a mono, 16-bit PCM RIFF/WAVE in memory at 8000 Hz. For 50 ms that is 400 samples and 800
// data bytes, with a RIFF size of 36 + 800. The samples form a square wave that flips between
// +8000 and -8000 every 10 samples.
QByteArray wav(int ms) {
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 8000u * static_cast<quint32>(ms) / 1000u;
    s.writeRawData("RIFF", 4);
    s << quint32(36 + samples * 2);
    s.writeRawData("WAVEfmt ", 8);
    // The fmt chunk: size 16, format 1 (PCM), 1 channel, 8000 Hz, byte rate 16000 (8000 × 2
    // bytes), block align 2, 16 bits per sample.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
      << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        s << qint16((i / 10) % 2 ? 8000 : -8000);
    return data;
}
} // namespace

class KitFormTest : public test::TaskTest {};

// All four keys go to the focused button. None of them clicks it, and each reaches TaskKey. The
// keypad 1 and the main-row 1 differ only in the keypad flag that KeyPress carries.
TEST_F(KitFormTest, KeysAreTakenAtFormLevelAndButtonsNeverClickOnSpaceOrEnter) {
    ProbeForm f;
    f.show();
    f.other->setFocus();
    key(Qt::Key_Space, 0, Qt::NoModifier, f.other);
    key(Qt::Key_Return, 0, Qt::NoModifier, f.other);
    key(Qt::Key_1, 0, Qt::KeypadModifier, f.other);
    key(Qt::Key_1, 0, Qt::NoModifier, f.other);
    EXPECT_EQ(f.otherClicks, 0);
    ASSERT_EQ(f.keys.size(), 4u);
    EXPECT_TRUE(f.keys[2].is(Qt::Key_1, true));
    EXPECT_TRUE(f.keys[3].is(Qt::Key_1, false));
    // Left, right and middle presses on the area arrive in order as the kit's own button values.
    press(f.area, Qt::LeftButton);
    press(f.area, Qt::RightButton);
    press(f.area, Qt::MiddleButton);
    EXPECT_EQ(f.presses, (std::vector<kit::MouseButton>{kit::MouseButton::Left, kit::MouseButton::Right,
                                                        kit::MouseButton::Middle}));
    click(f.other); // a click elsewhere still works
    EXPECT_EQ(f.otherClicks, 1);
}

// Entering full screen makes the window frameless. Closing the form restores both the flags and
// the window state. Because no run began, the hub is shown again.
TEST_F(KitFormTest, FullScreenIsRestoredWhenTheFormIsLeft) {
    ProbeForm f;
    f.show();
    f.enterFullScreen();
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    f.close();
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(f.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(lessons->isVisible()); // no run began: back to the hub
}

// The fixture's installed player receives the bytes unchanged, together with the play mode. The
// player's playing state follows play and stop.
TEST_F(KitFormTest, MediaFromMemoryReachesThePlayerInstalled) {
    const QByteArray bytes = wav(50);
    EXPECT_TRUE(kit::media().play({bytes, "tone.wav", kit::PlayMode::Loop}));
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, bytes);
    EXPECT_EQ(media.played[0].mode, kit::PlayMode::Loop);
    EXPECT_TRUE(kit::media().playing());
    kit::media().stop();
    EXPECT_FALSE(kit::media().playing());
}

// The previous player is put back before any check runs. A 300 ms sound in Wait mode blocks until
// it has run, and the bound of 200 ms leaves room for timer slack. Empty bytes make play return
// false.
TEST(MediaPlayer, PlaysAWaveFromMemoryToItsEndWithoutAFile) {
    kit::MediaPlayer *previous = kit::setMediaPlayer(nullptr); // the real player
    QElapsedTimer t;
    t.start();
    const bool played = kit::media().play({wav(300), "tone.wav", kit::PlayMode::Wait});
    const qint64 took = t.elapsed();
    kit::setMediaPlayer(previous);
    EXPECT_TRUE(played);
    EXPECT_FALSE(kit::media().playing());
    EXPECT_GE(took, 200); // blocking: it returned when the sound had run
    EXPECT_FALSE(kit::media().play({QByteArray(), "none.wav", kit::PlayMode::Wait}));
}
