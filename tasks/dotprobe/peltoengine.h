#pragma once
// Picture-memory dot probe: a memory picture, a dot-probe pair with an "E"/"F"
// probe, then a test picture and the question whether it was the same picture.
// No scoring, no summary, no markers. No widget: the form draws what the
// presenter asks and forwards presses.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"
#include "tasks/kit/trialsequence.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::pelto {

constexpr int kStartWaitMs = 500;
constexpr int kMemoryMs = 1500; // the memory and the test picture
constexpr int kCrossMs = 1500;  // the cross after the memory picture
constexpr int kSwaps = 1200;
constexpr int kAnswerYes = 6; // the recognition answer as logged
constexpr int kAnswerNo = 7;

const kit::TaskSpec &spec();

// The eight fields of a trial: the first seven end at a comma, the test picture
// is the rest of the line (commas included).
struct Trial {
    QString st, sb, sfoe, sstop, sftype, ssoa, sme, smt;
    static Trial from(const kit::CheckedLine &line);
};

// A log field as the analysis splits it: text with a comma is quoted so that it
// stays one field.
QString logField(const QString &text);

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void loadPair(const QString &top, const QString &bottom) = 0;
    virtual void showPair(bool on) = 0;
    // Loads both memory-panel pictures; a missing one leaves its image empty.
    virtual void loadMemory(const QString &memory, const QString &test) = 0;
    // Which memory-panel picture is the visible one, and the panel itself.
    virtual void showMemoryImage(bool test) = 0;
    virtual void showMemoryPanel(bool on) = 0;
    virtual void showProbe(const QString &letter, bool top) = 0;
    virtual void hideProbe() = 0;
    virtual void showResponseButton(bool on) = 0;
    // "Was this the same picture?": true for Yes.
    virtual bool askSamePicture() = 0;
    // "Please get the experimenter.", until it is closed.
    virtual void experimenterBreak() = 0;
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What a run continued after a crash goes on from: the order and the position.
    void resumeState(kit::StateArchive &a) override;
    void start(const kit::Checked &definition);
    // A press on the response button (1 left, 2 right); other buttons and presses
    // under the floor are ignored (false).
    bool press(kit::MouseButton button);

    // The form was left mid-run: nothing more is presented.
    void stop() {
        seq_.stop();
        clock_.stop();
    }
    bool running() const { return seq_.running(); }
    int pi() const { return seq_.position(); }
    const std::vector<int16_t> &order() const { return seq_.order(); }

  private:
    void present();
    const Trial &trial() const { return seq_.current(); }

    Presenter &p_;
    kit::Stamp stamp_;
    kit::TrialSequence<Trial> seq_;
    QString name_;
    int fixD_ = 0, primeD_ = 0, breakAt_ = 0;
    int resp_ = 0;
    qint64 crosstime_ = 0; // tick count at the probe
    bool busy_ = false;
    kit::ResponseClock clock_;
};

} // namespace vesk::pelto
