/*
 * Supplies the word lists as "WORD,category,number" lines and runs the word sequence. setup joins
 * the neutral words and the targets into the working list. start fills the order with the indices
 * 0 to n-1 and shuffles it with random swaps. Each choose then sends the result line for the shown
 * word and shows the next word in the shuffled order, until the list is used up.
 */
#include "tasks/further/prospectiveengine.h"

#include "app/rng.h"

#include <numeric>

namespace vesk::prospective {

// Built once, on the first call. Each neutral name gets ",0,1", so "FORK" becomes "FORK,0,1".
const QStringList &neutralWords() {
    static const QStringList words = [] {
        const char *names[] = {
            "FORK",    "PEARL",     "HEAD",     "HELIUM",      "SALT",     "TEACHER",    "VACATION",
            "OXYGEN",  "FOOTBALL",  "ENGINEER", "SCREWDRIVER", "CHURCH",   "TEMPLE",     "SNOW",
            "GOLD",    "PANTS",     "DIAMOND",  "METER",       "HYDROGEN", "TOOTH",      "GARLIC",
            "FLOOR",   "AUNT",      "MILE",     "BEACH",       "BANANA",   "KNIFE",      "RAIN",
            "PAPER",   "GOLF",      "FINGER",   "FOOT",        "APPLE",    "MAGAZINE",   "WINE",
            "SPOON",   "SILK",      "HAMMER",   "NOVEL",       "PEACH",    "CATHEDRAL",  "GENERAL",
            "VODKA",   "WOOL",      "BUILDING", "SOCKS",       "IRON",     "CHERRY",     "COPPER",
            "CEILING", "FATHER",    "VANILLA",  "SHOES",       "TRUMPET",  "PISTOL",     "SISTER",
            "YEAR",    "CHISEL",    "NAILS",    "MONTH",       "ARMS",     "APARTMENT",  "INCH",
            "DOCTOR",  "VIOLIN",    "COTTON",   "CAPTAIN",     "MOUNTAIN", "HOUR",       "SOCCER",
            "LAKE",    "SERGEANT",  "SPATULA",  "TENT",        "RUBY",     "BASKETBALL", "BOMB",
            "UNCLE",   "PEPPER",    "RAYON",    "TORNADO",     "HILL",     "BEER",       "PRIVATE",
            "VALLEY",  "HURRICANE", "STEEL",    "LAWYER",      "CREEK",    "HOUSE",      "BOOK",
            "WINDOW",  "DRUM",      "EMERALD",  "SYNAGOGUE",   "PIANO",    "MINUTE",     "BLOUSE",
            "SCARF",   "HOTEL",     "RIFLE",    "WHISKEY",     "DOOR",     "NEWSPAPER"};
        QStringList out;
        for (const char *n : names)
            out << QString::fromLatin1(n) + QStringLiteral(",0,1");
        return out;
    }();
    return words;
}

const QStringList &targetWords() {
    static const QStringList words = {"AIDS,1,1",  "GERMS,1,1", "HOSPITAL,1,3", "BLOOD,1,1",
                                      "CHAIR,2,1", "TABLE,2,2", "OTTOMAN,2,3",  "COUCH,2,1"};
    return words;
}

// Clearing the order makes choose ignore every choice until start runs again.
void Engine::setup() {
    working_ = neutralWords() + targetWords();
    i_ = -1;
    tcheck_ = 0;
    finished_ = false;
    ra_.clear();
}

// The order starts as the identity, for example 0 to 111 for the 112 words, and kSwaps pairs drawn
// with Random(n) are then exchanged. A pair may draw the same index twice, which leaves the order
// unchanged for that swap.
void Engine::start() {
    const int n = static_cast<int>(working_.size());
    ra_.resize(static_cast<size_t>(n));
    std::iota(ra_.begin(), ra_.end(), int16_t{0});
    Randomize();
    for (int k = 0; k < kSwaps; ++k) {
        const int a = Random(n), b = Random(n);
        std::swap(ra_[static_cast<size_t>(a)], ra_[static_cast<size_t>(b)]);
    }
}

// Each line reads word, category, number, chosen index, target flag, for example "CHAIR,2,1,1,1".
// With 112 words, the first choice only shows a word, and the 113th records the last word and
// calls done.
bool Engine::choose(int index) {
    if (finished_ || ra_.empty()) return false;
    if (i_ >= 0)
        p_.addResult(QStringList{st_, sb_, s3_, QString::number(index), QString::number(tcheck_)}.join(
            QLatin1Char(',')));
    if (i_ + 1 >= static_cast<int>(working_.size())) {
        finished_ = true;
        p_.done();
        return true;
    }
    ++i_;
    const QStringList f = working_[ra_[static_cast<size_t>(i_)]].split(QLatin1Char(','));
    st_ = f.value(0);
    sb_ = f.value(1);
    s3_ = f.value(2);
    p_.showWord(st_);
    // Reset for each word, so a key or button press counts only for the word on screen.
    tcheck_ = 0;
    return true;
}

} // namespace vesk::prospective
