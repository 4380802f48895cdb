#pragma once
// Splitting of exported trial lines into fields, and the routing of a line to the
// per-task table that collects it.
#include <QString>
#include <QStringView>
#include <array>
#include <cstring>
#include <vector>

namespace vesk::analysis {

// The fields of one line, as views into the line (valid while the line lives).
// Empty fields are dropped, so the fields after an empty one move up by one; a
// field that begins with a single or double quote runs to the matching quote,
// commas included (the quotes stay part of the field). A field past the end
// reads as empty text.
// The fields of a line split at every comma into `out`; quoted text is one field
// (a quote without its closing one is an ordinary character). Empty fields are
// dropped, as the analysis reads lines, unless `keepEmpty`; a comma ending the
// line opens no new field.
void splitFields(QStringView line, bool keepEmpty, std::vector<QStringView> &out);

class Fields {
  public:
    void split(QStringView line);
    qsizetype size() const { return static_cast<qsizetype>(fields_.size()); }
    QStringView operator[](qsizetype i) const {
        return i < size() ? fields_[static_cast<size_t>(i)] : QStringView();
    }

  private:
    std::vector<QStringView> fields_;
};

// The per-task texts, in the order of their tabs and saved files.
enum class Kind {
    Faces,  // dot probe with faces
    Words,  // dot probe with words
    Ans,    // attention training
    IdioP,  // idiographic dot probe
    Assess, // everything else
    Flanker,
    Doors,      // gamble
    AnsSummary, // saved attention-training games
    AAT,        // approach-avoidance
    WM,         // working memory
    OldFlanker,
    OldDP,
    ANT,    // attention network
    Interp, // interpretation
};
constexpr int kKindCount = 14;

struct KindInfo {
    Kind kind;
    const char *tab;    // tab caption on the "Data" page
    const char *prefix; // saved file name prefix
};
const std::array<KindInfo, kKindCount> &kinds();
inline const KindInfo &kindInfo(Kind k) {
    return kinds()[static_cast<size_t>(k)];
}

enum class Route { Ignored, Dropped, To };
struct Routing {
    Route route = Route::Ignored;
    Kind kind = Kind::Assess;
};

// The test participant whose lines never reach an output.
inline constexpr char16_t kTestParticipant[] = u"78166617";
inline constexpr char16_t kTestSite[] = u"VOZ";

// Whether a field is exactly the literal: a length check and one memcmp, which
// keeps the routing of a million lines a second cheap.
template <size_t N> inline bool is(QStringView field, const char16_t (&literal)[N]) {
    return field.size() == qsizetype(N - 1) &&
           std::memcmp(field.utf16(), literal, (N - 1) * sizeof(char16_t)) == 0;
}
template <size_t... N> inline bool isAny(QStringView field, const char16_t (&...literals)[N]) {
    return (is(field, literals) || ...);
}

// First matching rule of the routing table; lines of five fields or fewer are ignored.
Routing routeLine(const Fields &f);

// The text as a number with a point as decimal separator (surrounding blanks allowed).
bool toNumber(QStringView text, double &value);

} // namespace vesk::analysis
