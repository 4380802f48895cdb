#pragma once
// Imagery scanning: four small boxes at the corners of a turned square; when
// the participant presses Space, one or two letters appear in them and the
// participant answers "one" (left button) or "two" (right button). No widget:
// the form places and fills the boxes the presenter names and forwards keys
// and presses.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vesk::quarv {

constexpr int kSmall = 30;
constexpr int kLarge = 60;
constexpr int kBoxSize = 25;
constexpr int kStartDelayMs = 500; // between "Start" and the first trial
constexpr int kFixationMs = 500;
constexpr int kBlankMs = 500;
constexpr int kTrialSwaps = 1200;
constexpr int kCentreXOffset = -10; // the figure's centre from the form's centre
constexpr int kCentreYOffset = -240;
constexpr int kTurns = 5;
// The angle of each turn, in radians: 90, 79, 68, 57 and 46 degrees.
constexpr double kTurnRadians[kTurns] = {1.5707963267948966192, 1.3788101090755203658, 1.1868238913561441123,
                                         0.99483767363676785884, 0.8028514559173916054};
inline const QString kReminder =
    QStringLiteral("You did not press the space bar to indicate you are ready.  Please do so now ");

// Trial-line fields.
constexpr int kFirstLetterField = 1;
constexpr int kSecondLetterField = 2;
constexpr int kCountField = 3;  // 1: one letter shown, else two
constexpr int kSizeField = 4;   // 1: small, else large
constexpr int kTurnField = 5;   // 1 ... 5
constexpr int kChangeField = 6; // 2: the size changes at the space bar

// The turn's offsets for size s: cos and s minus sin, each times s and rounded
// to the nearest integer (halves to even).
struct Rotation {
    int x = 0, y = 0;
    bool operator==(const Rotation &) const = default;
};
Rotation rotation(int turn, int size);
// The top-left corners of boxes 1 ... 4 around the centre.
std::array<QPoint, 4> boxCorners(QPoint centre, int size, Rotation r);
// The centre of the figure on a form of this size.
inline QPoint figureCentre(int width, int height) {
    return {width / 2 + kCentreXOffset, height / 2 + kCentreYOffset};
}
// The size of a trial's letters: the size field's own, or, when the size
// changes, the other one.
int sizeOf(int sizeField);
int changedSizeOf(int sizeField);

// Placement code: 1 ... 8 for one letter, 10 ... 33 for two. Returns the text of
// boxes 1 ... 4 for the code.
std::array<QString, 4> placement(int code, const QString &first, const QString &second);
int drawPlacement(bool oneLetter);

const kit::TaskSpec &spec();

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showResponse(bool on) = 0;
    virtual void placeBoxes(const std::array<QPoint, 4> &corners) = 0;
    // The four boxes with their texts, or hidden (and emptied).
    virtual void showBoxes(bool on, const std::array<QString, 4> &texts) = 0;
    // The reminder to press Space first, answered by the participant.
    virtual void reminder(const QString &text) = 0;
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp, QPoint centre)
        : p_(presenter), stamp_(std::move(stamp)), centre_(centre) {}
    void start(const kit::Checked &definition);
    // What a run continued after a crash goes on from: the order, the position and
    // the turn a trial without a valid one of its own keeps.
    void resumeState(kit::StateArchive &a) override;
    // Space: letters shown when a trial waits for it; false otherwise.
    bool ready();
    // A press on the response button; false when ignored.
    bool respond(kit::MouseButton button);

    bool waitingForSpace() const { return running_ && !ready_; }
    bool running() const { return running_; }
    int zupi() const { return zupi_; }
    int placementCode() const { return rnum1_; }
    const std::vector<int16_t> &order() const { return order_; }
    Rotation turn() const { return rotation_; }

  private:
    void display();
    void layOut(int size);
    const kit::CheckedLine &line() const {
        return lines_[static_cast<size_t>(order_[static_cast<size_t>(zupi_)])];
    }

    Presenter &p_;
    kit::Stamp stamp_;
    QPoint centre_;
    std::vector<kit::CheckedLine> lines_;
    std::vector<int16_t> order_;
    int zupi_ = 0;
    bool ready_ = false;
    bool running_ = false;
    int rnum1_ = 0;
    Rotation rotation_;
    kit::ResponseClock clock_;
};

} // namespace vesk::quarv
