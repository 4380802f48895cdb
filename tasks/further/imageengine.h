#pragma once
// Letter imagery: block letters and digits drawn in a grid of 4 columns by 5
// rows, a cue, then a cross in one cell of a test grid; the participant says
// whether the cross falls on the cued shape. Word trials show or play a word
// instead. No widget: grids are painted on any QPainter, the form draws what
// the presenter asks and forwards mouse releases.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QByteArray>
#include <QColor>
#include <QLine>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace vesk::db {
class Dataset;
}

namespace vesk::image {

// Grid geometry: cells of 33 x 30 pixels between 2-pixel lines.
constexpr int kColumns = 4;
constexpr int kRows = 5;
constexpr int kCells = kColumns * kRows;
constexpr int kPitchX = 35;
constexpr int kPitchY = 32;
constexpr int kLine = 2;
constexpr int kGridWidth = kColumns * kPitchX + kLine; // 142
constexpr int kGridHeight = kRows * kPitchY + kLine;   // 162
constexpr int kTrialSwaps = 1200;
constexpr QRgb kFaint = 0xffc0c0c0; // the shape under a perception trial's cross

// Trial-line fields.
constexpr int kSoundField = 1;
constexpr int kWordField = 2;
constexpr int kCueField = 3;
constexpr int kCrossField = 5;
constexpr int kTestMsField = 7;
constexpr int kCueMsField = 8;

enum class Kind { Grid = 0, Word = 1 };
// "Task type": none chosen (recorded -1, runs as imagery), imagery, perception.
enum class TaskType { None = -1, Imagery = 0, Perception = 1 };

// A shape: five rows from the top, each four cells, bit 3 the leftmost.
using Shape = std::array<uint8_t, kRows>;
// The shape of a character (either case); nothing for any other character.
std::optional<Shape> shapeOf(QChar c);
bool filled(const Shape &shape, int column, int row);
// The characters of the study displays.
inline const char *const kDigits = "1347";
inline const char *const kLetters = "abcefghjloprstuy";

// Cell n (1 ... 20), row by row from the top left: its rectangle from its top-left
// line corner, and its column and row.
QRect cellRect(int column, int row);
inline int cellColumn(int n) {
    return (n - 1) % kColumns;
}
inline int cellRow(int n) {
    return (n - 1) / kColumns;
}
// Whether a cross in cell n falls on the shape of c (the right answer is YES).
bool crossOnShape(QChar c, int n);

// The two lines of the cross of a cell; a cell outside 1 ... 20 keeps the previous cross.
class Cross {
  public:
    void put(int cell);
    bool set() const { return set_; }
    QLine first() const { return QLine(x1_, y1_, x2_, y2_); }
    QLine second() const { return QLine(x3_, y3_, x4_, y4_); }
    // The cross as it stands, written or read (a trial may keep the one before).
    void resumeState(kit::StateArchive &a) { a(x1_)(y1_)(x2_)(y2_)(x3_)(y3_)(x4_)(y4_)(set_); }

  private:
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0, x3_ = 0, y3_ = 0, x4_ = 0, y4_ = 0;
    bool set_ = false;
};

// What one grid shows: the lines, a shape in a colour, a cross.
struct GridContent {
    QChar shape; // null: none
    QColor shapeColour = Qt::black;
    std::optional<Cross> cross;
};
// Paints a grid with its top-left corner at (0, 0) of the painter: white cells,
// black lines, the shape's cells filled, the cross with a black 1-pixel pen.
void paintGrid(QPainter &painter, const GridContent &content);

// The definition as the task checks it at Start, by its `whatisit`.
const kit::TaskSpec &spec(int whatisit);

// The sound of a word in a media table ("word" matched exactly); empty when
// there is no such row or its sound is empty.
QByteArray wordSound(db::Dataset &media, const QString &word);

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showStar(bool on) = 0;
    virtual void showCue(const QString &text) = 0; // "" hides the cue
    // The test grid with its cross and, on perception trials, the faint shape; or hidden.
    virtual void showTestGrid(bool on, const GridContent &content) = 0;
    // Plays the word's sound without waiting; false when there is none.
    virtual bool playWord(const QString &word) = 0;
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    void start(const kit::Checked &definition, TaskType type);
    // What a run continued after a crash goes on from: the order, the position, the
    // run's task type and the cross a trial without one of its own keeps.
    void resumeState(kit::StateArchive &a) override;
    // A mouse release on the response button; false when ignored (under the floor).
    bool respond(kit::MouseButton button);

    int pi() const { return pi_; }
    bool running() const { return running_; }
    const std::vector<int16_t> &order() const { return order_; }
    TaskType type() const { return type_; }

  private:
    void present();
    const kit::CheckedLine &line() const {
        return lines_[static_cast<size_t>(order_[static_cast<size_t>(pi_)])];
    }

    Presenter &p_;
    kit::Stamp stamp_;
    std::vector<kit::CheckedLine> lines_;
    std::vector<int16_t> order_;
    int pi_ = 0;
    int fixMs_ = 0, primeMs_ = 0, whatisit_ = 0;
    TaskType type_ = TaskType::None;
    Cross cross_;
    bool running_ = false;
    kit::ResponseClock clock_;
};

} // namespace vesk::image
