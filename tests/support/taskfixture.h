#pragma once
// One fixture for task tests: the program's forms over a fresh study, a
// participant signed in, definitions added from columns, a launch exactly as the
// hub makes it, keys and presses scripted at virtual times, timers firing at
// their virtual due times, every dialog answered by script and media captured.
//
//   class LexdecTest : public vesk::test::TaskTest {};
//   TEST_F(LexdecTest, ...) {
//       addDefinition("LEXPRAC", {{"trials", "..."}, {"randomize", "0"}});
//       ASSERT_TRUE(launch("LEXPRAC", "lexdecform"));
//       click(form<TlexdecForm>("lexdecform")->StartB);
//       press(button, Qt::LeftButton, 650);      // 650 virtual ms from now
//       EXPECT_EQ(trialLines().size(), 1);
//   }
#include "app/clock.h"
#include "app/dialogs.h"
#include "data/studyfixture.h"
#include "support/globalforms.h"
#include "tasks/kit/mediaplayer.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

class TDBform;

namespace vesk::test {

// Records what would be played.
class RecordingMedia final : public kit::MediaPlayer {
  public:
    RecordingMedia() : previous_(kit::setMediaPlayer(this)) {}
    ~RecordingMedia() override { kit::setMediaPlayer(previous_); }
    bool play(const kit::MediaItem &item) override {
        played.push_back(item);
        playing_ = item.mode != kit::PlayMode::Wait;
        return !item.bytes.isEmpty();
    }
    void stop() override { playing_ = false; }
    bool playing() const override { return playing_; }
    std::vector<kit::MediaItem> played;

  private:
    kit::MediaPlayer *previous_;
    bool playing_ = false;
};

// Who is signed in for a test.
struct Participant {
    int sid = 12345678;
    QString sida = QStringLiteral("ABC");
    int programme = 3003;
    int session = 1;
    QString version = QStringLiteral("15.56");
};

class TaskTest : public StudyTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    void signIn(const Participant &p = {});
    void addDefinition(const QString &name, const QMap<QString, QString> &columns);
    // What a hub button does: locate the definition, show the form, hide the hub.
    bool launch(const QString &definition, const QString &formName);
    template <class F> F *form(const char *instanceName) const {
        return dynamic_cast<F *>(formWidget(QLatin1String(instanceName)));
    }
    static QWidget *formWidget(const QString &instanceName);

    // Input `afterMs` virtual ms from now (timers due before then fire first),
    // delivered as the platform would: keys to the focused control of the active
    // form (or `target`), presses to the control under the pointer.
    void key(int key, double afterMs = 0, Qt::KeyboardModifiers mods = Qt::NoModifier,
             QWidget *target = nullptr);
    void keypad(int key, double afterMs = 0) { this->key(key, afterMs, Qt::KeypadModifier); }
    void press(QWidget *target, Qt::MouseButton button = Qt::LeftButton, double afterMs = 0);
    void click(QWidget *button, double afterMs = 0);
    // Lets virtual time pass, firing the timers that fall due.
    void runFor(double ms);

    // The last run row's trial lines (journal included), its columns, and the count of runs.
    QStringList trialLines();
    QVariant runField(const QString &column);
    int runCount();
    QStringList hubMemo() const;
    QWidget *visibleForm() const; // the one top-level form shown, or nullptr

    ScopedVirtualClock clock;
    ui::ScriptedDialogs dialogs;
    RecordingMedia media;

  private:
    void moveTo(double afterMs);
    std::optional<ProgramForms> forms_;
};

} // namespace vesk::test
