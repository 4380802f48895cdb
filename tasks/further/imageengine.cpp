/*
 * Implements the letter-imagery engine and the grid helpers it and the form share. Shapes are
 * stored as rows of text and turned into bitmasks on demand; filled, cellRect and crossOnShape map
 * cell numbers onto those masks, and paintGrid draws lines, shape and cross on any painter. spec
 * selects the definition rules by whatisit. Engine::start loads the checked lines and timings,
 * builds the trial order and presents the first trial; each accepted respond writes one CSV trial
 * line, advances pi_ and presents the next trial or finishes. Order, position, task type and cross
 * are archived so a resumed run continues where it stopped.
 */
#include "tasks/further/imageengine.h"

#include "data/dataset.h"
#include "tasks/trialorder.h"

#include <QPainter>

namespace vesk::image {
namespace {

// One character and its five rows of four cells, top to bottom: '#' is filled and '.' is empty.
struct ShapeRows {
    char c;
    const char *rows[kRows];
};
// Holds an upper-case entry for every character of kDigits and kLetters, so every study grid finds
// a shape.
constexpr ShapeRows kShapes[] = {
    {'A', {"####", "#..#", "####", "#..#", "#..#"}}, {'B', {"####", "#..#", "####", "#..#", "####"}},
    {'C', {"####", "#...", "#...", "#...", "####"}}, {'E', {"####", "#...", "####", "#...", "####"}},
    {'F', {"####", "#...", "###.", "#...", "#..."}}, {'G', {"####", "#...", "#.##", "#..#", "####"}},
    {'H', {"#..#", "#..#", "####", "#..#", "#..#"}}, {'J', {"####", "..#.", "..#.", "#.#.", "###."}},
    {'L', {"#...", "#...", "#...", "#...", "####"}}, {'O', {"####", "#..#", "#..#", "#..#", "####"}},
    {'P', {"####", "#..#", "####", "#...", "#..."}}, {'R', {"####", "#..#", "####", "#.#.", "#.#."}},
    {'S', {"####", "#...", "####", "...#", "####"}}, {'T', {"###.", ".#..", ".#..", ".#..", ".#.."}},
    {'U', {"#..#", "#..#", "#..#", "#..#", "####"}}, {'Y', {"#.#.", "#.#.", "###.", ".#..", ".#.."}},
    {'1', {"##..", ".#..", ".#..", ".#..", "###."}}, {'3', {"####", "...#", "####", "...#", "####"}},
    {'4', {"#..#", "#..#", "####", "...#", "...#"}}, {'7', {"####", "...#", "...#", "...#", "...#"}},
};

} // namespace

// Upper-cases first, so 'a' and 'A' find the same entry; the search is linear over the table.
std::optional<Shape> shapeOf(QChar c) {
    const QChar upper = c.toUpper();
    for (const ShapeRows &s : kShapes) {
        if (upper != QLatin1Char(s.c)) continue;
        Shape shape{};
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kColumns; ++col)
                if (s.rows[r][col] == '#') shape[size_t(r)] |= uint8_t(1u << (kColumns - 1 - col));
        return shape;
    }
    return std::nullopt;
}

// Reverses the encoding in shapeOf. There is no range check, so callers keep column in 0 ... 3 and
// row in 0 ... 4.
bool filled(const Shape &shape, int column, int row) {
    return (shape[size_t(row)] >> (kColumns - 1 - column)) & 1u;
}

// QRect from two points includes both corners, so each rect spans a whole pitch and the lines on
// both sides. For example, column 1, row 2 runs from (35, 64) to (70, 96).
QRect cellRect(int column, int row) {
    return QRect(QPoint(kPitchX * column, kPitchY * row),
                 QPoint(kPitchX * (column + 1), kPitchY * (row + 1)));
}

// Gives false for a character without a shape or a cell outside 1 ... 20. For example, 'L' with n
// = 17 is column 0, row 4, row "####", so YES; with n = 2 it is column 1, row 0, row "#...", so
// NO.
bool crossOnShape(QChar c, int n) {
    const auto shape = shapeOf(c);
    return shape && n >= 1 && n <= kCells && filled(*shape, cellColumn(n), cellRow(n));
}

// An out-of-range cell returns before anything changes, so both the lines and set_ stay as they
// were.
void Cross::put(int cell) {
    if (cell < 1 || cell > kCells) return;
    const int a = kPitchX * cellColumn(cell), b = kPitchY * cellRow(cell);
    // The first line runs from the top-left to the bottom-right corner of the cell's pitch box,
    // and the second from bottom-left to top-right. For example, cell 6 is column 1, row 1, giving
    // (35,32)-(70,64) and (35,64)-(70,32).
    x1_ = a, y1_ = b, x2_ = a + kPitchX, y2_ = b + kPitchY;
    x3_ = a, y3_ = b + kPitchY, x4_ = a + kPitchX, y4_ = b;
    set_ = true;
}

void paintGrid(QPainter &painter, const GridContent &content) {
    // save and restore leave the caller's pen and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The whole grid is filled black first; the cells painted over it leave kLine-wide black
    // strips between and around them.
    painter.fillRect(QRect(0, 0, kGridWidth, kGridHeight), Qt::black); // the lines
    // A null shape, or a character without a table entry, leaves every cell white.
    const auto shape = content.shape.isNull() ? std::nullopt : shapeOf(content.shape);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // Each cell starts kLine past its pitch origin and is kPitchX - kLine wide. The last
            // column therefore ends at x = 139 and leaves x = 140 and 141 black as the right-hand
            // line.
            const QRect inner(kPitchX * c + kLine, kPitchY * r + kLine, kPitchX - kLine, kPitchY - kLine);
            painter.fillRect(inner, shape && filled(*shape, c, r) ? content.shapeColour : QColor(Qt::white));
        }
    // An optional cross that has never been placed draws nothing.
    if (content.cross && content.cross->set()) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(content.cross->first());
        painter.drawLine(content.cross->second());
    }
    painter.restore();
}

const kit::TaskSpec &spec(int whatisit) {
    // randomize accepts any integer and defaults to "0"; FixD and PrimeD are milliseconds from 0
    // to 60000.
    const std::vector<kit::ColumnRule> columns = {
        {QStringLiteral("randomize"), kit::Integer, -kit::kNoLimit, kit::kNoLimit, {}, QStringLiteral("0")},
        {QStringLiteral("FixD"), kit::Integer, 0, 60000},
        {QStringLiteral("PrimeD"), kit::Integer, 0, 60000},
        {QStringLiteral("whatisit"), kit::Integer}};
    // The static specs are built once, on the first call. Grid trials need enough fields to reach
    // kCueMsField, and at most 1000 lines.
    static const kit::TaskSpec grid{.columns = columns,
                                    .trials =
                                        kit::TrialRules{.minFields = kCueMsField + 1,
                                                        .maxLines = 1000,
                                                        .fields = {{kCueField, kit::Word},
                                                                   {kCrossField, kit::Integer},
                                                                   {kTestMsField, kit::Integer, 0, 60000},
                                                                   {kCueMsField, kit::Integer, 0, 60000}}}};
    // Word trials need fields up to kWordField; the sound flag must be an integer.
    static const kit::TaskSpec word{.columns = columns,
                                    .trials = kit::TrialRules{.minFields = kWordField + 1,
                                                              .maxLines = 1000,
                                                              .fields = {{kSoundField, kit::Integer}}}};
    static const kit::TaskSpec other{.columns = columns, .trials = kit::TrialRules{.minFields = 1}};
    // Any whatisit other than Grid or Word gets the spec that needs only one field per line.
    return whatisit == int(Kind::Grid) ? grid : whatisit == int(Kind::Word) ? word : other;
}

QByteArray wordSound(db::Dataset &media, const QString &word) {
    // locate moves the dataset's current record to the matching row as a side effect.
    if (!media.isOpen() && !media.open()) return {};
    if (!media.locate(QStringLiteral("word"), word)) return {};
    return media.fieldByName(QStringLiteral("media")).asBytes();
}

void Engine::start(const kit::Checked &definition, TaskType type) {
    lines_ = definition.lines;
    fixMs_ = definition.integer(QStringLiteral("FixD"));
    primeMs_ = definition.integer(QStringLiteral("PrimeD"));
    whatisit_ = definition.integer(QStringLiteral("whatisit"));
    type_ = type;
    // Any randomize value other than 1 is passed as 0.
    order_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                        static_cast<int>(lines_.size()), kTrialSwaps);
    pi_ = 0;
    // running_ is set before present, because respond ignores releases while it is false.
    running_ = true;
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    // Each value is written and read in the same sequence. lines_ is not archived, so it must
    // already hold the definition's lines for the range checks below.
    a(order_)(pi_)(type_);
    cross_.resumeState(a);
    a.require(isTrialOrder(order_, static_cast<int>(lines_.size())) && pi_ >= 0 &&
              pi_ < static_cast<int>(lines_.size()) && type_ >= TaskType::None &&
              type_ <= TaskType::Perception);
}

void Engine::present() {
    // The checkpoint comes before any display step, so a resumed run restarts this trial from its
    // beginning.
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const kit::CheckedLine &l = line();
    const bool grid = whatisit_ == int(Kind::Grid);
    // cross_ is archived because a grid line with an out-of-range cell keeps the previous trial's
    // cross.
    if (grid) cross_.put(l.integer(kCrossField));
    // The first trial's star and the blank after it last PrimeD, later ones FixD.
    const int starMs = pi_ == 0 ? primeMs_ : fixMs_;
    p_.wait(fixMs_);
    p_.showStar(true);
    p_.wait(starMs);
    p_.showStar(false);
    p_.wait(starMs);
    if (grid) {
        const int cueMs = l.integer(kCueMsField);
        p_.showCue(l.text(kCueField));
        p_.wait(cueMs);
        p_.showCue(QString());
        p_.wait(cueMs);
        GridContent content;
        content.cross = cross_;
        // Only a perception run draws the faint cued shape under the cross; imagery and None runs
        // show the cross alone.
        if (type_ == TaskType::Perception) {
            content.shape = l.text(kCueField).at(0);
            content.shapeColour = QColor::fromRgb(kFaint);
        }
        p_.showTestGrid(true, content);
        p_.wait(l.integer(kTestMsField));
        p_.showTestGrid(false, {});
    } else if (whatisit_ == int(Kind::Word)) {
        // A sound flag of 1 plays the word. If there is no sound, "No such word" is shown instead.
        // Either way the cue text stays until respond clears it.
        if (l.integer(kSoundField) == 1) {
            if (!p_.playWord(l.text(kWordField))) p_.showCue(QStringLiteral("No such word"));
        } else {
            p_.showCue(l.text(kWordField));
        }
    }
    // The response clock starts only after every display step of the trial has been issued.
    clock_.start();
}

bool Engine::respond(kit::MouseButton button) {
    if (!running_) return false;
    // take yields nothing for a release under the floor, so the trial keeps waiting and the
    // release returns false.
    const auto rt = clock_.take(); // the floor holds for every trial, the last one too
    if (!rt) return false;
    clock_.stop();
    p_.showCue(QString());
    // Left is coded 1 and right is coded 2; the middle and any other button are coded 0.
    const int code = button == kit::MouseButton::Left ? 1 : button == kit::MouseButton::Right ? 2 : 0;
    p_.trialLine(QStringList{QString::number(pi_ + 1), QString::number(order_[static_cast<size_t>(pi_)] + 1),
                             stamp_.sid, stamp_.sida, stamp_.session, kit::nowText(), stamp_.version,
                             line().joined(), QString::number(code), QString::number(*rt, 'f', 0),
                             QString::number(int(type_))}
                     .join(QLatin1Char(',')));
    // After the last line no further present is called; finished is reported once and later
    // releases return false.
    if (++pi_ >= static_cast<int>(lines_.size())) {
        running_ = false;
        p_.finished();
        return true;
    }
    present();
    return true;
}

} // namespace vesk::image
