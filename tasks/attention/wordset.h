#pragma once
// The participant's fifteen training words, the trial list generated from them,
// and the participant code shown in the caption.
#include <QString>
#include <QStringList>
#include <array>

namespace vesk::attention {

// Items of the bias-type group, in order.
enum class BiasType { Neu = 0, Mean = 1, Flank = 2, CF = 3, IF = 4, Neg = 5, Pos = 6, Plc = 7 };
BiasType biasTypeFromIndex(int index); // out-of-range indices read as Neu
inline bool isFlankerBias(BiasType t) {
    return t == BiasType::CF || t == BiasType::IF;
}

// The layout override group: no selection, "Bi Directional", "New Control".
enum class NewAmp { None = -1, BiDirectional = 0, NewControl = 1 };

// The training check boxes and the layout override.
struct TrainingOptions {
    bool uninformativeCue = false; // "Uninformative Cue"
    bool useTheseWords = true;     // "Use these words"
    bool trainAway = true;         // "Train away FT"
    bool trainToward = true;       // "Train TPo"
    bool random = false;           // "R"
    NewAmp newAmp = NewAmp::None;
};

// Valences as the trial lines code them.
enum Valence { Positive = 1, Negative = 2, Neutral = 3 };

class WordSet {
  public:
    static constexpr int kWords = 15;
    static constexpr int kMaxLength = 15;
    // A word as the game uses it: commas and line breaks (which would shift the
    // fields of a trial line) become blanks, then the first 15 characters.
    static QString clean(const QString &word);

    WordSet();
    // Position 1 ... 15: 1-5 positive, 6-10 negative, 11-15 neutral.
    QString word(int position) const;
    void setWord(int position, const QString &word);
    const std::array<QString, kWords> &words() const { return words_; }
    // The placeholders of the empty boxes: "posw1" ... "neutw5".
    static QString placeholder(int position);
    bool operator==(const WordSet &) const = default;

    // A word file: fifteen lines, positive, negative, neutral. Missing lines read as
    // empty words; lines past the fifteenth are ignored.
    static WordSet fromFileText(const QString &text);
    QString toFileText() const; // fifteen lines, each ended by a line break

  private:
    std::array<QString, kWords> words_;
};

// Fifty example words of a valence (1 positive, 2 negative, 3 neutral), and the
// message that shows them eight to a line.
QStringList exampleWords(int valence);
QString exampleWordsMessage(int valence);

// What "Done" does to the options before generating: the layout override from "R"
// (drawn at random at level 0) and the two training boxes from the bias type.
void prepareListOptions(TrainingOptions &options, BiasType biasType, int level);

// The trial list of the word set: 16 lines per used word (two directions, two
// places, codes 1, 2, 4, 5), codes moved by the training rules.
QStringList generateTrialList(const WordSet &words, BiasType biasType, const TrainingOptions &options);

// Participant number * 100000 + the letters' number, upper-case hexadecimal.
QString participantCode(int sid, const QString &letters);

} // namespace vesk::attention
