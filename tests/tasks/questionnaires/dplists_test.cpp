// The dot-probe list builders, the blinded list with its code, the
// negative-priming list and the picture-rating presentation.
#include "app/clock.h"
#include "app/kelpounit.h"
#include "support/tracerecorder.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/questionnaires/dplists.h"
#include "tasks/questionnaires/picrating.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vesk;
namespace dl = vesk::dplists;

namespace {

// words("t", 3) gives "t0", "t1", "t2". The stems t and n let the checks below tell threat words
// from neutral ones by their first letter.
QStringList words(const char *stem, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i);
    return out;
}

// The dot-probe task's list rules: seven fields, the last five whole numbers.
const kit::TaskSpec &dotProbeRules() {
    // These rules give seven fields, and the first two are words. The rest are whole numbers in
    // the ranges 1 to 2, 1 to 2, 2 to 5, 0 to 60000 and 1 to 3. maxLines 1001 leaves room for all
    // the built lists.
    static const kit::TaskSpec s{.trials = kit::TrialRules{.minFields = 7,
                                                           .maxLines = 1001,
                                                           .fields = {{0, kit::Word},
                                                                      {1, kit::Word},
                                                                      {2, kit::Integer, 1, 2},
                                                                      {3, kit::Integer, 1, 2},
                                                                      {4, kit::Integer, 2, 5},
                                                                      {5, kit::Integer, 0, 60000},
                                                                      {6, kit::Integer, 1, 3}}}};
    return s;
}

} // namespace

TEST(DotProbeBuilders, ProbePlacesByBuilderAndTheLineLayout) {
    const QStringList t = words("t", 10), n = words("n", 10);
    struct Case {
        dl::Builder kind;
        bool nn;
        int lines;
        // probe places of the threat-above (type 3) and threat-below (type 4) lines
        QSet<int> above, below;
    } cases[] = {{dl::Builder::Balanced, false, 80, {1, 2}, {1, 2}},
                 {dl::Builder::Disengagement, false, 80, {2}, {1}},
                 {dl::Builder::TowardThreat, false, 80, {1}, {2}},
                 {dl::Builder::Balanced, true, 120, {1, 2}, {1, 2}}};
    for (const Case &c : cases) {
        const auto got = dl::build(c.kind, t, n, c.nn);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(got->size(), c.lines) << int(c.kind);
        QSet<int> above, below;
        int letter2 = 0, neutralPairs = 0;
        for (const QString &l : *got) {
            const QStringList f = l.split(',');
            ASSERT_EQ(f.size(), 7) << l.toStdString();
            EXPECT_EQ(f[5], "500");
            EXPECT_EQ(f[6], "1");
            if (f[2] == "2") ++letter2;
            // A type 3 line has the threat word first and the neutral word second, and type 4
            // swaps them. Any other type repeats one word and is counted as a neutral pair.
            if (f[4] == "3") {
                EXPECT_TRUE(f[0].startsWith('t') && f[1].startsWith('n')) << l.toStdString();
                above << f[3].toInt();
            } else if (f[4] == "4") {
                EXPECT_TRUE(f[0].startsWith('n') && f[1].startsWith('t')) << l.toStdString();
                below << f[3].toInt();
            } else {
                EXPECT_EQ(f[0], f[1]);
                ++neutralPairs;
            }
        }
        EXPECT_EQ(above, c.above);
        EXPECT_EQ(below, c.below);
        // Field 2 is "2" on half the lines, 40 of 80 or 60 of 120.
        EXPECT_EQ(letter2, c.lines / 2); // letter 1 lines first, then letter 2
        EXPECT_EQ(neutralPairs, c.nn ? 40 : 0);
        // Every built list passes the dot-probe task's rules.
        const kit::Checked checked =
            kit::check(kit::TaskDefinition("IDEODP", {{"trials", got->join("\r\n")}}), dotProbeRules());
        EXPECT_TRUE(checked.ok()) << checked.message.toStdString();
    }
    // The Balanced list opens with the first pair t0,n0 at letter 1, place 1, type 3, and closes
    // with n9,t9 at letter 2, place 2, type 4.
    EXPECT_EQ(dl::build(dl::Builder::Balanced, t, n, false)->first(), "t0,n0,1,1,3,500,1");
    EXPECT_EQ(dl::build(dl::Builder::Balanced, t, n, false)->last(), "n9,t9,2,2,4,500,1");
}

TEST(DotProbeBuilders, UnequalListsBuildNothing) {
    // Three threat words against two neutral ones give an empty optional, not a shorter list.
    EXPECT_FALSE(dl::build(dl::Builder::Balanced, words("t", 3), words("n", 2), true).has_value());
}

TEST(BlindedList, PreTrainPostAndTheCodeOfTheBlindGroup) {
    const dl::BlindResult balanced = dl::blinded(dl::BlindType::Balanced, 0, 1);
    ASSERT_TRUE(balanced.ok());
    // 384 lines are made of 48 before, three training blocks of 96 and 48 after. The non-blind
    // types carry an empty code.
    EXPECT_EQ(balanced.lines.size(), 48 + 3 * 96 + 48);
    EXPECT_EQ(balanced.code, "");
    EXPECT_EQ(balanced.lines.first(), "bathroom,flounder,1,1,3,500,1");
    EXPECT_EQ(balanced.lines[48], "hangers,toast,1,1,3,500,1");
    EXPECT_EQ(balanced.lines.last(), "food,kitchen,2,2,4,500,1");

    const dl::BlindResult diseng = dl::blinded(dl::BlindType::Disengagement, 0, 1);
    // The training lines are indices 48 to 335. The probe place is 2 on type 3 lines and 1 on the
    // others.
    for (int i = 48; i < 48 + 288; ++i) { // training: probe always at the neutral word
        const QStringList f = diseng.lines[i].split(',');
        EXPECT_EQ(f[3], f[4] == "3" ? "2" : "1") << diseng.lines[i].toStdString();
    }
    // The blind group follows the assignment table: experiment 12, participant 4.
    const int entry = ranarray[12 * 10 + 3];
    const dl::BlindResult blind = dl::blinded(dl::BlindType::Blind, 12, 4);
    ASSERT_TRUE(blind.ok());
    // An entry of 1 gives code "42" and the balanced list. Any other entry gives "41" and the
    // disengagement list.
    EXPECT_EQ(blind.code, entry == 1 ? "42" : "41");
    EXPECT_EQ(blind.lines, (entry == 1 ? balanced : diseng).lines);
}

TEST(BlindedList, NumbersOutsideTheAssignmentTableAreRefused) {
    // Refused inputs are experiment 200 past the last, a negative experiment, and participants 0
    // or 11 outside 1 to 10.
    const std::pair<int, int> bad[] = {{200, 1}, {999, 10}, {-1, 1}, {0, 0}, {0, 11}};
    for (const auto &[experiment, participant] : bad) {
        const dl::BlindResult r = dl::blinded(dl::BlindType::Blind, experiment, participant);
        EXPECT_FALSE(r.ok()) << experiment << "/" << participant;
        EXPECT_TRUE(r.lines.isEmpty());
    }
    // Experiment 199, participant 10 is index 199 * 10 + 9 = 1999, the last entry.
    EXPECT_TRUE(dl::blinded(dl::BlindType::Blind, 199, 10).ok()); // the table's last entry
}

TEST(NegativePriming, OrderedPairsOfTheFirstFourDifferentWords) {
    // Four different words give 4 * 3 = 12 ordered pairs. Each pair comes with 100 or 300 and top
    // or bottom, so 12 * 4 = 48 lines.
    const QStringList got = dl::negativePriming({"a", "b", "c", "d", "e"});
    ASSERT_EQ(got.size(), 48);
    EXPECT_EQ(got.mid(0, 4),
              (QStringList{"b,a,100,top,$0000FF,$00FF00,66,66,", "b,a,100,bottom,$0000FF,$00FF00,66,66,",
                           "b,a,300,top,$0000FF,$00FF00,66,66,", "b,a,300,bottom,$0000FF,$00FF00,66,66,"}));
    EXPECT_FALSE(got.join('\n').contains("e,"));                // only the first four
    // With "a" twice and "b", the pairs of different words are a-b and b-a twice each, so 4 pairs
    // times 4 gives 16 lines.
    EXPECT_EQ(dl::negativePriming({"a", "a", "b"}).size(), 16); // equal words make no pair
    EXPECT_TRUE(dl::negativePriming({"a"}).isEmpty());
}

namespace {
// Each presenter call is logged as an event. loadPicture always returns true, so presentation
// never stops on a picture.
struct PicRec : test::TraceRecorder<picrating::Presenter> {
    void showNumber(const QString &text) override { log("number", text); }
    bool loadPicture(const QString &name) override {
        log("picture", name);
        return true;
    }
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showCaption(const QString &text) override { log("caption", text); }
    void showPicture(bool on) override { log("panel", on ? "on" : "off"); }
    void textMarker(const QString &text, int labjack) override {
        log("marker", text + "/" + QString::number(labjack));
    }
};
} // namespace

TEST(PictureRating, ParseRefusesShortOrBadLinesBeforeShowingAnything) {
    // The trailing blank line adds no trial. A fourth field of 1 picks the fifth field as caption,
    // 2 picks the sixth, and with no caption field it is empty.
    EXPECT_EQ(picrating::parse({"1,a.jpg,2,1,sad,other", ""}).lines.size(), 1u);
    EXPECT_EQ(picrating::parse({"1,a.jpg,2,1,sad,other"}).lines[0].caption, "sad");
    EXPECT_EQ(picrating::parse({"1,a.jpg,2,2,sad,other"}).lines[0].caption, "other");
    EXPECT_EQ(picrating::parse({"1,a.jpg,2,1"}).lines[0].caption, ""); // missing caption field: none
    struct Case {
        QStringList lines;
        QString error;
    } bad[] = {
        {{"1,a.jpg,2,0", "1,b.jpg"}, "line 2"}, {{"1,a.jpg,x,0"}, "field 3"}, {{"1,a,1,y"}, "field 4"}};
    for (const Case &c : bad) {
        const picrating::Parsed p = picrating::parse(c.lines);
        EXPECT_TRUE(p.lines.empty());
        EXPECT_TRUE(p.error.contains(c.error)) << p.error.toStdString();
    }
}

TEST(PictureRating, PresentsEachPictureInTimeAndLogsIt) {
    // Waits advance a virtual clock, so the timings land exactly. Fixation 500 then caption 300
    // put the picture on at 800, and 2000 more turn it off at 2800.
    ScopedVirtualClock clock;
    PicRec rec;
    const picrating::Parsed p = picrating::parse({"1,a.jpg,2,1,sad,x", "2,b.jpg,3,0"});
    picrating::present(rec, p.lines, 0, {500, 300, 2000, true}, picrating::Mode::OneCondition,
                       {"12", "ABC", "3", "15.56"}, "PICAS", 1);
    QStringList got;
    // Logged "line" events are left out here, since rec.lines is compared on its own below.
    for (const auto &e : rec.events)
        if (e.what != "line") got << QStringLiteral("%1 %2=%3").arg(e.atMs).arg(e.what, e.detail);
    const QStringList first = {"0 number=Use number 1 for your rating",
                               "0 picture=a.jpg",
                               "0 marker=1/1",
                               "0 fixation=on",
                               "0 wait=500",
                               "500 caption=sad",
                               "500 wait=300",
                               "800 fixation=off",
                               "800 caption=",
                               "800 marker=T/4",
                               "800 panel=on",
                               "800 wait=2000",
                               "2800 panel=off"};
    EXPECT_EQ(got.mid(0, first.size()), first);
    // 3600 is 2800 plus the same 500 and 300 waits for the second picture.
    EXPECT_TRUE(got.contains("3600 marker=U/2"));
    // Each logged line is the trial count followed by the parsed line's fields.
    EXPECT_EQ(rec.lines, (QStringList{"1,1,a.jpg,2,1,sad,x", "2,2,b.jpg,3,0"}));

    PicRec multi;
    picrating::present(multi, p.lines, 0, {0, 0, 0, false}, picrating::Mode::MultipleConditions,
                       {"12", "ABC", "3", "15.56"}, "PICAS", 4);
    // Only two markers, one per picture, are logged.
    EXPECT_TRUE(multi.only("marker").size() == 2); // onsets only: no class markers without a port
    const QStringList f = multi.lines[1].split(',');
    // Field 4 of the logged line is not compared.
    EXPECT_EQ(f.mid(0, 4), (QStringList{"4", "12", "ABC", "3"}));
    EXPECT_EQ(f.mid(5), (QStringList{"15.56", "PICAS", "2", "b.jpg", "3", "0"}));
}
