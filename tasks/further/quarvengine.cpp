/*
 * Holds the geometry of the four boxes and the trial cycle. start builds the line order and shows
 * the first trial. display stores a checkpoint, lays out the boxes, and shows the fixation, a
 * blank, then the empty boxes with the response button. Space (ready) optionally changes the size,
 * draws a placement code and starts the clock. respond either restarts a trial whose Space never
 * came or writes the trial line and moves to the next trial, ending after the last.
 */
#include "tasks/further/quarvengine.h"

#include "app/rng.h"
#include "tasks/trialorder.h"

#include <cmath>

namespace vesk::quarv {
namespace {

// Box pairs in the order of the same-letter codes.
constexpr int kPairs[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
// Mixed codes: the boxes of the first and the second letter of 22 ... 24.
constexpr int kMixed[3][2] = {{2, 3}, {2, 4}, {3, 4}};

int rounded(double v) {
    return static_cast<int>(std::nearbyint(v)); // the default mode rounds halves to even
}

} // namespace

// turn must be 1 to kTurns, which layOut checks before calling. For turn 1 at size 30, cos rounds
// to 0 and sin times 30 is 30, so the offsets are {0, 0}.
Rotation rotation(int turn, int size) {
    const double theta = kTurnRadians[turn - 1];
    return {rounded(std::cos(theta) * size), size - rounded(std::sin(theta) * size)};
}

// With offsets {0, 0} and size s, the corners are (cx, cy-s), (cx+s, cy), (cx, cy+s) and (cx-s,
// cy), a diamond around the centre.
std::array<QPoint, 4> boxCorners(QPoint c, int s, Rotation r) {
    return {QPoint(c.x() + r.x, c.y() + r.y - s), QPoint(c.x() + s - r.y, c.y() + r.y),
            QPoint(c.x() - r.y, c.y() + s - r.x), QPoint(c.x() + r.x - s, c.y() - r.x)};
}

int sizeOf(int sizeField) {
    return sizeField == 1 ? kSmall : kLarge;
}

// A size field of 2 gives the small size and any other value gives the large one. Field 1
// therefore changes from small to large, field 2 from large to small, and other values stay large.
int changedSizeOf(int sizeField) {
    return sizeField == 2 ? kSmall : kLarge;
}

// Codes 10 to 15 put the first letter in both boxes of pair (code-10)%6, and 16 to 21 the second
// letter. For example, 13 puts the first letter in boxes 2 and 3, and 29 puts the second letter in
// box 2 and the first in box 4. Code 9 and any code outside these ranges leave all four boxes
// empty.
std::array<QString, 4> placement(int code, const QString &first, const QString &second) {
    std::array<QString, 4> boxes;
    const auto put = [&](int box, const QString &text) { boxes[size_t(box - 1)] = text; };
    if (code >= 1 && code <= 4) {
        put(code, first);
    } else if (code >= 5 && code <= 8) {
        put(code - 4, second);
    } else if (code >= 10 && code <= 21) {
        const int pair = (code - 10) % 6;
        const QString &letter = code < 16 ? first : second;
        put(kPairs[pair][0], letter);
        put(kPairs[pair][1], letter);
    } else if (code >= 22 && code <= 33) {
        // 22 ... 24 and their repeats 25 ... 27 put the first letter first;
        // 28 ... 30 and 31 ... 33 swap the letters.
        const int k = code - 22;
        const bool swapped = k >= 6;
        const int *boxesOf = kMixed[k % 3];
        put(boxesOf[0], swapped ? second : first);
        put(boxesOf[1], swapped ? first : second);
    }
    return boxes;
}

// If Random(n) returns 0 to n-1, the codes are 1 to 8 for one letter and 10 to 33 for two.
int drawPlacement(bool oneLetter) {
    return oneLetter ? 1 + Random(8) : 10 + Random(24);
}

// One column, "randomize", an unbounded integer defaulting to "0". Trial lines need at least seven
// fields, there may be up to 1000 of them, and fields 3 to 6 must be integers.
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{.columns = {{QStringLiteral("randomize"),
                                              kit::Integer,
                                              -kit::kNoLimit,
                                              kit::kNoLimit,
                                              {},
                                              QStringLiteral("0")}},
                                 .trials = kit::TrialRules{.minFields = kChangeField + 1,
                                                           .maxLines = 1000,
                                                           .fields = {{kCountField, kit::Integer},
                                                                      {kSizeField, kit::Integer},
                                                                      {kTurnField, kit::Integer},
                                                                      {kChangeField, kit::Integer}}}};
    return s;
}

void Engine::start(const kit::Checked &definition) {
    lines_ = definition.lines;
    // Only a randomize value of exactly 1 selects a shuffled order; every other value gives order
    // 0.
    order_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                        static_cast<int>(lines_.size()), kTrialSwaps);
    zupi_ = 0;
    running_ = true;
    p_.wait(kStartDelayMs);
    display();
}

// The rotation is stored because a trial whose turn field is outside 1 to 5 keeps the previous
// trial's rotation. The require rejects a restored order that does not fit the line count, and a
// position outside the lines.
void Engine::resumeState(kit::StateArchive &a) {
    a(order_)(zupi_)(rotation_.x)(rotation_.y);
    a.require(isTrialOrder(order_, static_cast<int>(lines_.size())) && zupi_ >= 0 &&
              zupi_ < static_cast<int>(lines_.size()));
}

void Engine::layOut(int size) {
    const int turn = line().integer(kTurnField);
    if (turn >= 1 && turn <= kTurns) rotation_ = rotation(turn, size);
    p_.placeBoxes(boxCorners(centre_, size, rotation_));
}

// Every trial, the first included: the empty boxes at the size field's size
// after the fixation and a blank; any size change comes with the space bar.
void Engine::display() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    ready_ = false;
    layOut(sizeOf(line().integer(kSizeField)));
    p_.showFixation(true);
    p_.wait(kFixationMs);
    p_.showFixation(false);
    p_.wait(kBlankMs);
    p_.showBoxes(true, {});
    p_.showResponse(true);
}

// A change field of 2 moves the boxes to the other size before the letters appear. rnum1_ keeps
// the drawn code for the trial line.
bool Engine::ready() {
    if (!waitingForSpace()) return false;
    ready_ = true;
    const kit::CheckedLine &l = line();
    if (l.integer(kChangeField) == 2) layOut(changedSizeOf(l.integer(kSizeField)));
    rnum1_ = drawPlacement(l.integer(kCountField) == 1);
    p_.showBoxes(true, placement(rnum1_, l.text(kFirstLetterField), l.text(kSecondLetterField)));
    clock_.start();
    return true;
}

bool Engine::respond(kit::MouseButton button) {
    if (!running_) return false;
    // A press before Space hides the trial, shows the reminder and runs the same trial again from
    // the fixation; zupi_ does not advance.
    if (!ready_) {
        p_.showResponse(false);
        p_.showBoxes(false, {});
        p_.reminder(kReminder);
        display();
        return true;
    }
    const auto rt = clock_.take();
    // When the clock returns no time, the press is ignored and the trial stays on screen.
    if (!rt) return false;
    clock_.stop();
    p_.showBoxes(false, {});
    p_.showResponse(false);
    ready_ = false;
    // Left is coded 1, right 2, and any other button 0.
    const int code = button == kit::MouseButton::Left ? 1 : button == kit::MouseButton::Right ? 2 : 0;
    p_.trialLine(QStringList{QString::number(zupi_ + 1), stamp_.sid, stamp_.sida, stamp_.session,
                             kit::nowText(), stamp_.version, line().joined(), QString::number(rnum1_),
                             QString::number(code), QString::number(*rt, 'f', 0)}
                     .join(QLatin1Char(',')));
    // After the last line the run stops and the presenter is told; otherwise the next trial
    // starts.
    if (++zupi_ >= static_cast<int>(lines_.size())) {
        running_ = false;
        p_.finished();
        return true;
    }
    display();
    return true;
}

} // namespace vesk::quarv
