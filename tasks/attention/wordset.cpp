/*
 * Holds the fifteen training words and turns them into game data. WordSet keeps positions 1-15
 * (five positive, negative, neutral), cleans every word it stores and reads and writes the word
 * file. prepareListOptions() sets the layout override and training boxes from the bias type;
 * generateTrialList() then uses those options and the set to build the comma-separated trial
 * lines. Example words and the hexadecimal participant code are free helpers.
 */
#include "tasks/attention/wordset.h"

#include "app/kelpounit.h"
#include "app/rng.h"

namespace vesk::attention {

BiasType biasTypeFromIndex(int index) {
    return index >= 0 && index <= 7 ? static_cast<BiasType>(index) : BiasType::Neu;
}

QString WordSet::clean(const QString &word) {
    // Characters are replaced before truncation, so the length cut counts the blanks too.
    QString w = word;
    for (QChar &c : w)
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return w.left(kMaxLength);
}

WordSet::WordSet() {
    // A new set holds placeholders, not empty strings.
    for (int p = 1; p <= kWords; ++p)
        words_[static_cast<size_t>(p - 1)] = placeholder(p);
}

QString WordSet::word(int position) const {
    // Out-of-range positions read as an empty string.
    return position >= 1 && position <= kWords ? words_[static_cast<size_t>(position - 1)] : QString();
}

void WordSet::setWord(int position, const QString &word) {
    // Out-of-range positions are ignored.
    if (position >= 1 && position <= kWords) words_[static_cast<size_t>(position - 1)] = clean(word);
}

QString WordSet::placeholder(int position) {
    static const char *const kinds[] = {"posw", "negw", "neutw"};
    if (position < 1 || position > kWords) return {};
    // Each kind covers five positions: position 7 gives kinds[1] and number 2, so "negw2".
    return QString::fromLatin1(kinds[(position - 1) / 5]) + QString::number((position - 1) % 5 + 1);
}

WordSet WordSet::fromFileText(const QString &text) {
    QString t = text;
    // Removing carriage returns lets files with CRLF line ends read the same.
    t.remove(QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    WordSet set;
    for (int p = 1; p <= kWords; ++p)
        set.setWord(p, lines.value(p - 1));
    return set;
}

QString WordSet::toFileText() const {
    QString out;
    // Stored words are cleaned and contain no line breaks, so fromFileText reads this text back to
    // the same set.
    for (const QString &w : words_)
        out += w + QLatin1Char('\n');
    return out;
}

QStringList exampleWords(int valence) {
    static const QStringList positive =
        QStringLiteral("adorable delight kindness peace alive fame kiss perfect angel family laughter power "
                       "baby friend love "
                       "pretty beach fun lucky proud beautiful good luxury romantic bliss handsome money "
                       "safe brave happy mother "
                       "satisfied candy heaven music secure cash honest paradise sexy cheer hug party strong "
                       "chocolate humor "
                       "passion success confident joy")
            .split(QLatin1Char(' '));
    static const QStringList negative =
        QStringLiteral("abuse crisis idiot rape afraid death illness regret alone disaster infection sad "
                       "anxious embarrassed "
                       "lonely bankrupt evil massacre shame bloody failure murder terrified bomb fear nasty "
                       "terrorist cancer germs "
                       "nervous toxic cemetery greed pain tragedy coffin gun panic trauma coward hate "
                       "poverty ugly crash hell "
                       "punishment war crime hurt scared")
            .split(QLatin1Char(' '));
    static const QStringList neutral = QStringLiteral("ankle egg lightbulb quart basket finger manner salad "
                                                      "book foam market seat bowl garment material ship "
                                                      "building golf name stove butter green office street "
                                                      "chair hat paper table circle industry passage utensil "
                                                      "concentrate inhabitant pencil vest context item phase "
                                                      "wagon cork ketchup plain whistle detail kettle "
                                                      "poster windmill door lawn")
                                           .split(QLatin1Char(' '));
    switch (valence) {
    case Positive:
        return positive;
    case Negative:
        return negative;
    case Neutral:
        return neutral;
    default:
        // A valence outside 1-3 gives an empty list, and exampleWordsMessage then an empty string.
        return {};
    }
}

QString exampleWordsMessage(int valence) {
    const QStringList words = exampleWords(valence);
    QStringList lines;
    // mid() takes what is left for the last group, so it may hold fewer than eight words.
    for (qsizetype i = 0; i < words.size(); i += 8)
        lines << words.mid(i, 8).join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

void prepareListOptions(TrainingOptions &o, BiasType biasType, int level) {
    // At level 0 a cleared "R" leaves newAmp as it was.
    if (level == 0) {
        if (o.random) {
            // A coin flip: heads keeps "R" and sets New Control, tails clears "R" and the
            // override.
            if (Random(2) == 0) {
                o.newAmp = NewAmp::NewControl;
            } else {
                o.newAmp = NewAmp::None;
                o.random = false;
            }
        }
    } else {
        o.newAmp = o.random ? NewAmp::NewControl : NewAmp::None;
    }
    switch (biasType) {
    case BiasType::CF:
    case BiasType::IF:
        o.trainAway = o.trainToward = true;
        break;
    case BiasType::Neg:
        o.trainAway = true, o.trainToward = false;
        break;
    case BiasType::Pos:
        o.trainAway = false, o.trainToward = true;
        break;
    case BiasType::Plc:
        o.trainAway = o.trainToward = false;
        break;
    default:
        o.trainAway = o.trainToward = true;
        break;
    }
}

QStringList generateTrialList(const WordSet &words, BiasType biasType, const TrainingOptions &o) {
    std::vector<int> used;
    // Neg uses positions 6-15 (negative and neutral), Pos positions 1-5 and 11-15, every other
    // type all fifteen.
    if (biasType == BiasType::Neg) {
        for (int a = 6; a <= 15; ++a)
            used.push_back(a);
    } else if (biasType == BiasType::Pos) {
        for (int a = 1; a <= 5; ++a)
            used.push_back(a);
        for (int a = 11; a <= 15; ++a)
            used.push_back(a);
    } else {
        for (int a = 1; a <= 15; ++a)
            used.push_back(a);
    }
    const int cueOffset = o.uninformativeCue ? 6 : 0;
    static const int kCodes[] = {1, 2, 4, 5};
    QStringList lines;
    for (int a : used) {
        // Positions 1-5 give 1, 6-10 give 2, 11-15 give 3, matching the Valence values.
        const int valence = (a - 1) / 5 + 1;
        for (int v = 1; v <= 2; ++v)
            for (int s = 1; s <= 2; ++s)
                for (int k : kCodes) {
                    // Each word gets 24 ids; for word 1 the sixteen lines get 1, 2, 4, 5, 7, 8 ...
                    // 22, 23, and word 2 starts at 25.
                    int id = a * 24 + v * 12 + s * 6 - 42 + k;
                    int code = k + cueOffset;
                    // Moves codes 1 and 2 of negative words to 4 and 5 (7 and 8 to 10 and 11 with
                    // the uninformative cue).
                    if (o.trainAway && valence == Negative && k <= 3) code += 3;
                    // The reverse for positive words: codes 4 and 5 become 1 and 2; the id also
                    // drops by 3, but only when "Train away" is off.
                    if (o.trainToward && valence == Positive && k > 3) {
                        code -= 3;
                        if (!o.trainAway) id -= 3;
                    }
                    // Field order: id, word, valence, place, code, direction, and a fixed 100 ms
                    // word duration.
                    lines << QStringList{QString::number(id),      words.word(a),
                                         QString::number(valence), QString::number(s),
                                         QString::number(code),    QString::number(v),
                                         QStringLiteral("100")}
                                 .join(QLatin1Char(','));
                }
    }
    return lines;
}

QString participantCode(int sid, const QString &letters) {
    // The product is formed in long long so participant numbers above 21474 do not overflow int; a
    // negative letter number counts as 0. Example: sid 3 with letters worth 0 gives 300000, shown
    // as "493E0".
    const long long code = static_cast<long long>(sid) * 100000 + std::max(0, sidaconvertonum(letters));
    return QString::number(code, 16).toUpper();
}

} // namespace vesk::attention
