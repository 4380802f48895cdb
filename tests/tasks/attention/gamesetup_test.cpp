// The trial order, the word set and its generated list, the participant code, the
// definition values and the per-trial layout.
#include "app/rng.h"
#include "attentiontesting.h"
#include "tasks/attention/formtexts.h"
#include "tasks/attention/triallayout.h"
#include "tasks/attention/wordset.h"
#include "tasks/trialorder.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;
using namespace vesk::attention;

namespace {
// Copies the slice order[from, to) as ints and sorts it, so a test can check that a shuffled
// stretch still holds exactly the expected indices; for example the slice {3, 1, 2} becomes {1, 2,
// 3}, which equals range(1, 4).
std::vector<int> entries(const std::vector<int16_t> &order, int from, int to) {
    std::vector<int> out(order.begin() + from, order.begin() + to);
    std::sort(out.begin(), out.end());
    return out;
}
// Builds the ascending run from, from+1, …, to-1; it is empty when from >= to.
std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

// Positions are 1-based from 1 to 15; the list tests rely on position 1 being "love" and position
// 15 being "egg", and on five words per valence group.
WordSet sampleWords() {
    WordSet w;
    const QStringList words = {"love", "joy", "hug",   "kiss",  "peace", "war",  "fear", "pain",
                               "hate", "gun", "chair", "table", "door",  "lawn", "egg"};
    for (int p = 1; p <= 15; ++p)
        w.setWord(p, words[p - 1]);
    return w;
}
} // namespace

TEST(TrialOrder, KeepsEveryTrialAndShufflesOnlyWhereAsked) {
    // A fixed seed makes every shuffle below repeatable, which keeps the EXPECT_NE checks on
    // shuffled order from failing by chance.
    seedRandom(7);
    // trialOrder(block, n) returns n + 1 entries; block sizes 0 and 101 leave this short list in
    // identity order.
    EXPECT_EQ(trialOrder(0, 5), (std::vector<int16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(trialOrder(101, 3), (std::vector<int16_t>{0, 1, 2, 3}));

    const auto whole = trialOrder(1, 240);
    ASSERT_EQ(whole.size(), 241u);
    // With block size 1 the first 240 entries must be a permutation of 0..239, and index 240 stays
    // in place.
    EXPECT_EQ(entries(whole, 0, 240), range(0, 240));
    EXPECT_EQ(whole[240], 240); // the extra entry is never played and stays
    EXPECT_NE(std::vector<int>(whole.begin(), whole.begin() + 240), range(0, 240));

    // Blocks of 10 over 40 lines: first and last block stay within themselves, the
    // rest is one pool.
    const auto blocks = trialOrder(10, 40);
    EXPECT_EQ(entries(blocks, 0, 10), range(0, 10));
    EXPECT_EQ(entries(blocks, 10, 30), range(10, 30));
    EXPECT_EQ(entries(blocks, 30, 40), range(30, 40));
    EXPECT_NE(std::vector<int>(blocks.begin() + 10, blocks.begin() + 30), range(10, 30));
    // The first block is shuffled within itself, not just kept apart from the pool.
    EXPECT_NE(std::vector<int>(blocks.begin(), blocks.begin() + 10), range(0, 10));

    // A block larger than the list never reaches past it.
    const auto small = trialOrder(20, 6);
    // A block of 20 over 6 lines still keeps every entry inside 0..5.
    EXPECT_EQ(entries(small, 0, 6), range(0, 6));
    EXPECT_EQ(small[6], 6);
    // Random(0) is expected to return 0 rather than an out-of-range value.
    EXPECT_EQ(Random(0), 0);
}

TEST(WordList, GeneratedLinesFollowTheTrainingRules) {
    struct Case {
        BiasType bias;
        bool uninformative;
        int lines;
        std::set<int> codes;
        std::set<int> valences;
    };
    // "Done" sets the training boxes from the bias type: Neu/CF both on, neg away
    // only, pos toward only, plc none.
    const Case cases[] = {
        {BiasType::Plc, false, 240, {1, 2, 4, 5}, {1, 2, 3}},
        {BiasType::Plc, true, 240, {7, 8, 10, 11}, {1, 2, 3}},
        {BiasType::Neg, false, 160, {1, 2, 4, 5}, {2, 3}},
        {BiasType::Pos, false, 160, {1, 2, 4, 5}, {1, 3}},
        {BiasType::Neu, false, 240, {1, 2, 4, 5}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        TrainingOptions o;
        o.uninformativeCue = c.uninformative;
        prepareListOptions(o, c.bias, 1);
        const QStringList list = generateTrialList(sampleWords(), c.bias, o);
        EXPECT_EQ(list.size(), c.lines) << int(c.bias);
        std::set<int> codes, valences;
        std::set<QString> ids;
        for (const QString &l : list) {
            // Fields are read as id in f[0], valence in f[2] and code in f[4]; f[6] is always
            // "100".
            const QStringList f = l.split(',');
            ASSERT_EQ(f.size(), 7) << l;
            codes.insert(f[4].toInt());
            valences.insert(f[2].toInt());
            ids.insert(f[0]);
            EXPECT_EQ(f[6], "100");
            // Removing the uninformative offset of 6 first lets both cue kinds be checked against
            // the same ranges: away training keeps valence-2 lines at codes 4 or 5, toward
            // training keeps valence-1 lines at codes 1 to 3.
            if (o.trainAway && f[2] == "2") {
                EXPECT_GE(f[4].toInt() - (c.uninformative ? 6 : 0), 4) << l;
            }
            if (o.trainToward && f[2] == "1") {
                EXPECT_LE(f[4].toInt() - (c.uninformative ? 6 : 0), 3) << l;
            }
        }
        if (c.bias == BiasType::Plc) {
            EXPECT_EQ(codes, c.codes);
        }
        EXPECT_EQ(valences, c.valences);
        // Ids are only unique when away training is on or toward training is off, because
        // toward-only training reuses ids, as the t[2] and t[3] checks below show.
        if (o.trainAway || !o.trainToward) {
            EXPECT_EQ(ids.size(), static_cast<size_t>(c.lines)) << "every id once";
        }
    }

    // Order and arithmetic of the first lines: word 1, direction 1, place 1, k = 1, 2, 4, 5.
    TrainingOptions none;
    none.trainAway = none.trainToward = false;
    const QStringList plain = generateTrialList(sampleWords(), BiasType::Plc, none);
    EXPECT_EQ(plain.mid(0, 5), (QStringList{"1,love,1,1,1,1,100", "2,love,1,1,2,1,100", "4,love,1,1,4,1,100",
                                            "5,love,1,1,5,1,100", "7,love,1,2,1,1,100"}));
    // The final line of the full list ends on the last word, egg, with id 359.
    EXPECT_EQ(plain[239], "359,egg,3,2,5,2,100");

    // Toward only: positive invalid lines become valid with their id moved back by 3.
    TrainingOptions toward;
    toward.trainAway = false;
    const QStringList t = generateTrialList(sampleWords(), BiasType::Pos, toward);
    // Code 4 becomes 1 with id 4 - 3 = 1, so this line repeats the id of the line at index 0.
    EXPECT_EQ(t[2], "1,love,1,1,1,1,100");
    EXPECT_EQ(t[3], "2,love,1,1,2,1,100");
}

TEST(WordList, WordsCannotShiftFieldsAndFilesReadForgivingly) {
    WordSet w = sampleWords();
    w.setWord(1, "sun,shine\nday and a very long tail");
    // The comma and line break turn into spaces and the result is cut to 15 characters: "sun shine
    // day and…" becomes "sun shine day a".
    EXPECT_EQ(w.word(1), "sun shine day a");
    TrainingOptions o;
    for (const QString &l : generateTrialList(w, BiasType::Neu, o))
        EXPECT_EQ(l.split(',').size(), 7) << l;

    const WordSet back = WordSet::fromFileText(sampleWords().toFileText());
    EXPECT_EQ(back, sampleWords());
    // Windows line endings are accepted, and positions beyond the file's lines read as empty
    // words.
    const WordSet shortFile = WordSet::fromFileText("a\r\nb\r\n");
    EXPECT_EQ(shortFile.word(2), "b");
    EXPECT_EQ(shortFile.word(3), "");
    // A default word set holds a placeholder at position 11.
    EXPECT_EQ(WordSet().word(11), "neutw1");
    EXPECT_EQ(exampleWords(Negative).size(), 50);
    EXPECT_EQ(exampleWordsMessage(Positive).split('\n').size(), 7);
}

TEST(WordList, RandomLayoutOptionAtLevelZeroAndAbove) {
    TrainingOptions o;
    o.random = true;
    // At level 3 the random option turns into NewControl and without it stays None, both with no
    // randomness.
    prepareListOptions(o, BiasType::Neu, 3);
    EXPECT_EQ(o.newAmp, NewAmp::NewControl);
    o.random = false;
    prepareListOptions(o, BiasType::Neu, 3);
    EXPECT_EQ(o.newAmp, NewAmp::None);
    int control = 0;
    seedRandom(3);
    // At level 0, random is kept or dropped by chance; 200 draws should give NewControl between 60
    // and 140 times, a wide band around 100.
    for (int i = 0; i < 200; ++i) {
        TrainingOptions r;
        r.random = true;
        prepareListOptions(r, BiasType::Neu, 0);
        EXPECT_EQ(r.random, r.newAmp == NewAmp::NewControl);
        control += r.newAmp == NewAmp::NewControl;
    }
    EXPECT_GT(control, 60);
    EXPECT_LT(control, 140);
}

TEST(ParticipantCode, NumberAndLettersInHexadecimal) {
    // Code is number × 100000 plus the letters read in base 26 with A = 0, printed in upper-case
    // hex: 12 × 100000 + (1 × 26 + 2) = 1200028 = 0x124F9C; 1, "AAA" gives 100000 = 0x186A0.
    EXPECT_EQ(participantCode(12, "ABC"), "124F9C");
    EXPECT_EQ(participantCode(1, "AAA"), "186A0");
    EXPECT_EQ(participantCode(0, "ZZZ"), QString::number(17575, 16).toUpper());
}

TEST(GameDefinition, ReadsChecksAndClampsWithoutTouchingOtherFields) {
    const AttentionDefinition d = test::gameDefinition({{"respwindow", "150"}, {"wordcolor", "2.36"}});
    // A response window of 150 is kept in respwindowStored but the value used is capped at 100.
    EXPECT_EQ(d.respwindow, 100);
    EXPECT_EQ(d.respwindowStored, 150);
    EXPECT_EQ(d.rlevelchange, 10);
    // "2.36" is read as colour 2 (expected blue) at point size 36.
    EXPECT_EQ(d.wordcolor.pointSize, 36);
    EXPECT_EQ(*d.wordcolor.colour, QColor(Qt::blue));
    EXPECT_DOUBLE_EQ(d.winaccu, 0.8);

    struct Bad {
        const char *column, *value;
    };
    const Bad bad[] = {
        {"respwindow", "0"}, {"respwindow", "-3"}, {"FixD", "fast"}, {"winaccu", ""}, {"simaccu", "x"}};
    for (const Bad &b : bad) {
        try {
            // simulate=1 makes the sim parameters get checked; each failure must name its column
            // and include the "POSA" label in the message.
            test::gameDefinition({{b.column, b.value}, {"simulate", "1"}}, "POSA");
            ADD_FAILURE() << b.column << "=" << b.value << " accepted";
        } catch (const DefinitionError &e) {
            EXPECT_EQ(e.column, b.column);
            EXPECT_TRUE(e.message().contains("POSA")) << e.what();
        }
    }
    // Sim parameters are read only for simulated games.
    EXPECT_NO_THROW(test::gameDefinition({{"simaccu", ""}}));
}

TEST(TrialLayout, PlacesOfEveryLayout) {
    PanelGeometry
        g; // 950 x 380 at top 100; word 100, arrow 27, letter 20, mask 20, picture 201, box 139, cross 10
    struct Case {
        int layout, A, M;
        QPoint wordFirst, wordSecond, probeFirst, probeSecond, maskFirst, box2, fixation, distractorFirst;
    };
    // With A = 27 and M = 11 in layout 1 the probe moves left from x 452 to 425 by the arrow width
    // and the mask moves right from 445 to 456 by the mask offset; layout 4 puts both word places
    // at one point and returns the given distractor pair unchanged.
    const Case cases[] = {
        // F = 190: word/probe tops 70 and 310; the word 5 below the probe.
        {1,
         0,
         0,
         {415, 75},
         {415, 315},
         {452, 70},
         {452, 310},
         {445, 70},
         {396, 310},
         {460, 190},
         {415, 145}},
        {1,
         27,
         11,
         {415, 75},
         {415, 315},
         {425, 70},
         {425, 310},
         {456, 70},
         {396, 310},
         {460, 190},
         {415, 145}},
        {2, 0, 0, {255, 70}, {563, 70}, {301, 65}, {608, 65}, {297, 65}, {546, 100}, {455, 110}, {563, 68}},
        {4, 0, 0, {415, 115}, {415, 115}, {452, 110}, {452, 110}, {445, 110}, {396, 100}, {455, 110}, {1, 2}},
    };
    for (const Case &c : cases) {
        const Places p = computePlaces(c.layout, g, c.A, c.M, PlacePair{{1, 2}, {3, 4}});
        EXPECT_EQ(p.word.first, c.wordFirst) << c.layout << "/" << c.A;
        EXPECT_EQ(p.word.second, c.wordSecond) << c.layout;
        EXPECT_EQ(p.arrowProbe.first, c.probeFirst) << c.layout << "/" << c.A;
        EXPECT_EQ(p.arrowProbe.second, c.probeSecond) << c.layout;
        EXPECT_EQ(p.mask.first, c.maskFirst) << c.layout << "/" << c.M;
        EXPECT_EQ(p.box2, c.box2) << c.layout;
        EXPECT_EQ(p.fixation, c.fixation) << c.layout;
        EXPECT_EQ(p.distractor.first, c.distractorFirst) << c.layout;
    }
}

TEST(TrialLayout, PlacementGlyphsAndCueColours) {
    PanelGeometry g;
    struct Case {
        int place, code;
        bool probeFirst, wordFirst;
    };
    // Place 1 puts the probe at the first spot and place 2 at the second; codes 1, 2, 7 and 9 put
    // the word on the probe's side, while 4, 5, 10 and 12 put it on the other side.
    const Case cases[] = {{1, 1, true, true},   {1, 4, true, false},  {1, 9, true, true},
                          {1, 10, true, false}, {2, 2, false, false}, {2, 5, false, true},
                          {2, 7, false, false}, {2, 12, false, true}};
    for (const Case &c : cases) {
        TrialDisplay d;
        d.places = computePlaces(1, g, 0, 0);
        placeElements(d, c.place, c.code);
        EXPECT_EQ(d.arrowProbeAt, c.probeFirst ? d.places.arrowProbe.first : d.places.arrowProbe.second);
        EXPECT_EQ(d.maskAt, c.probeFirst ? d.places.mask.first : d.places.mask.second);
        EXPECT_EQ(d.wordAt, c.wordFirst ? d.places.word.first : d.places.word.second)
            << c.place << "/" << c.code;
        EXPECT_EQ(d.distractorAt, c.wordFirst ? d.places.distractor.first : d.places.distractor.second);
    }

    struct GlyphCase {
        int ttype, direction, flanker;
        const char *probe, *mask;
    };
    // Flanker 9 shows the probe glyph alone, flanker 0 five copies of it, and flanker 1 the probe
    // in the middle of four copies of the other glyph; type 1 uses E/F with mask "n" and an offset
    // of 11, type 0 uses h/i with mask "u" and no offset.
    const GlyphCase glyphs[] = {{0, 1, 9, "h", "u"},     {0, 2, 9, "i", "u"},    {0, 1, 0, "hhhhh", "u"},
                                {0, 2, 1, "hhihh", "u"}, {1, 1, 9, "E", "n"},    {1, 2, 0, "FFFFF", "n"},
                                {1, 1, 1, "FFEFF", "n"}, {0, 1, 1, "iihii", "u"}};
    for (const GlyphCase &c : glyphs) {
        const ProbeGlyphs p = probeGlyphs(c.ttype, c.direction, c.flanker);
        EXPECT_EQ(p.probe, c.probe);
        EXPECT_EQ(p.mask, c.mask);
        EXPECT_EQ(p.maskOffset, c.ttype == 1 ? 11 : 0);
    }

    const QColor green(0, 255, 0), red(255, 0, 0), faintGreen(105, 255, 105), faintRed(255, 105, 105);
    struct ColourCase {
        int prog, code, valence, level, fixt;
        std::optional<QColor> colour;
    };
    // With a threshold of 10, programmes 3003 and 3040 switch to the faint colour at level 10 or
    // above and to the full colour below it; programme 155 gives no colour unless fixt is 2, which
    // gives silver, as it also does for 3002.
    const ColourCase colours[] = {
        {3002, 2, 1, 50, 0, green},      {3002, 5, 2, 50, 0, red},     {3002, 8, 2, 0, 0, silver()},
        {3003, 2, 1, 12, 0, faintGreen}, {3003, 2, 3, 12, 0, green},   {3003, 5, 2, 9, 0, red},
        {3040, 4, 3, 10, 0, faintRed},   {3040, 4, 3, 9, 0, red},      {155, 1, 1, 0, 0, std::nullopt},
        {155, 1, 1, 0, 2, silver()},     {3002, 1, 1, 0, 2, silver()},
    };
    for (const ColourCase &c : colours)
        EXPECT_EQ(cueColour(c.prog, c.code, c.valence, c.level, 10, c.fixt, faintGreen, faintRed), c.colour)
            << c.prog << "/" << c.code << "/" << c.level;
}

TEST(TrialLayout, LayoutChoiceAndOverride) {
    seedRandom(11);
    std::set<int> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(chooseLayout(3, NewAmp::None));
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    seen.clear();
    for (int i = 0; i < 50; ++i)
        seen.insert(chooseLayout(1, NewAmp::BiDirectional));
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    // NewControl forces layout 4, and level 2 with no NewAmp always gives layout 2.
    EXPECT_EQ(chooseLayout(3, NewAmp::NewControl), 4);
    EXPECT_EQ(chooseLayout(2, NewAmp::None), 2);
}

TEST(FormTexts, CaptionsAndProgrammeRules) {
    EXPECT_EQ(captionWithCode("Posform", 155, "124F9C"), "Posform    ***  My Code  = :   124F9C      ***");
    EXPECT_EQ(captionWithCode("Posform", 3071, "124F9C"),
              "Posform    ****  TRAIN STUDY...      My bonus code  = :   124F9C      ***");
    // The 3002 header text is three joined pieces of 5, 62 and 17 characters.
    EXPECT_EQ(biasHeader(3002).text.size(), 5 + 62 + 17);
    EXPECT_TRUE(biasHeader(3002).hideAllBiasLabels);
    EXPECT_TRUE(biasHeader(3078).hideNeutralTotalColour);
    EXPECT_TRUE(biasHeader(155).text.isEmpty());
    EXPECT_EQ(summaryCaptions().size(), 18);
    EXPECT_TRUE(hasLockedOptions(156));
    EXPECT_FALSE(hasLockedOptions(3002));
    EXPECT_TRUE(usesWebInstructions(3055));
    EXPECT_FALSE(usesWebInstructions(3042));
}
