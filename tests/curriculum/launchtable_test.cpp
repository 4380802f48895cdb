/*
 * Checks the tables that decide what a participant's programme number launches. readyLaunchFor
 * returns an entry with its definitions, form name and options, or nullptr for an unknown number.
 * drawDefinition picks one definition from an entry that lists several, using the generator that
 * seedRandom sets. The experimenter's buttons, choice groups and change-study list are checked by
 * count and by sample entries.
 */
#include "curriculum/launchtable.h"

#include "app/rng.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

using namespace vesk;

TEST(ReadyLaunch, DispatchByProgramme) {
    struct Case {
        int program;
        const char *definition, *form;
        bool hideLesson;
    };
    // Each case gives a programme, the single definition and form it should launch, and whether
    // the lesson is hidden.
    const Case cases[] = {
        {101, "DPTRAIN", "DPROBEform", true},
        {177, "DPTRAINN", "DPROBEform", true},
        {105, "dotp", "DPROBEform", false},
        {114, "INTAPlac", "Inttrain", true},
        {300, "CRT", "CRTform", false},
        {651, "CRTSPPLC", "CRTform", false},
        {700, "GAMBLE", "gambleForm", false},
        {1001, "AATSP", "aatform", false},
        {1014, "TSTAAOCDB3", "aatform", false},
        {2001, "IMGEXP", "quarvform", false},
        {3001, "POSA", "posForm", false},
        {3090, "FLANKFMRI", "posForm", false},
        {7001, "StSigPRAC", "stopsignalform", false},
    };
    for (const auto &c : cases) {
        const ReadyLaunch *r = readyLaunchFor(c.program);
        ASSERT_NE(r, nullptr) << c.program;
        EXPECT_EQ(r->definitions, QStringList{c.definition}) << c.program;
        EXPECT_EQ(r->form, c.form) << c.program;
        EXPECT_EQ(r->options.hideLesson, c.hideLesson) << c.program;
    }
    // Numbers with no entry, including 107 and 3080, which lie close to numbers that have one,
    // must return nullptr.
    for (int nothing : {0, 99, 107, 999, 3080, 4000, 6000})
        EXPECT_EQ(readyLaunchFor(nothing), nullptr) << nothing;
    EXPECT_EQ(readyLaunchFor(152)->form, "Lesson");
    EXPECT_EQ(readyLaunchFor(158)->form, "Assess");
    EXPECT_EQ(readyLaunchFor(150)->options.idiographicFlag, "dphave");
    EXPECT_EQ(readyLaunchFor(4001)->options.idiographicFlag, "wmhave");
    EXPECT_EQ(readyLaunchFor(5001)->options.idiographicFlag, "imphave");
    EXPECT_TRUE(readyLaunchFor(140)->options.chooseTextFile);
    EXPECT_TRUE(readyLaunchFor(8001)->options.secondStartButton);
    EXPECT_EQ(readyLaunchFor(9001)->options.symptomPage, 3);
    // Bias settings of the attention-training programmes.
    const auto *r = readyLaunchFor(3062);
    EXPECT_EQ(r->definitions.first(), "GENANSRA");
    EXPECT_EQ(*r->options.biasType, 7);
    EXPECT_FALSE(*r->options.towardPositive);
    EXPECT_FALSE(*r->options.awayFromThreat);
    r = readyLaunchFor(3060);
    EXPECT_EQ(*r->options.biasType, 5);
    EXPECT_FALSE(*r->options.towardPositive);
    EXPECT_TRUE(*r->options.awayFromThreat);
    r = readyLaunchFor(3051);
    EXPECT_EQ(*r->options.biasType, 6);
    EXPECT_TRUE(*r->options.towardPositive);
    EXPECT_EQ(*readyLaunchFor(3003)->options.biasType, 0);
    EXPECT_FALSE(readyLaunchFor(3003)->options.towardPositive.has_value());
}

TEST(ReadyLaunch, RandomChoicesHaveEqualChances) {
    // A fixed seed makes the counts the same on every run.
    seedRandom(11);
    for (int program : {200, 201, 400, 401, 500, 501}) {
        const ReadyLaunch *r = readyLaunchFor(program);
        ASSERT_EQ(r->definitions.size(), 4) << program;
        EXPECT_EQ(QSet<QString>(r->definitions.begin(), r->definitions.end()).size(), 4) << program;
        std::map<QString, int> counts;
        const int draws = 8000;
        for (int i = 0; i < draws; ++i)
            ++counts[drawDefinition(*r)];
        ASSERT_EQ(counts.size(), 4u) << program;
        for (const auto &[name, n] : counts) {
            // 8000 draws over four definitions give 2000 each on average. A count is accepted from
            // 1751 to 2249.
            EXPECT_GT(n, draws / 4 - 250) << program << " " << name.toStdString();
            EXPECT_LT(n, draws / 4 + 250) << program << " " << name.toStdString();
        }
    }
}

TEST(ExperimenterLaunches, ButtonsGroupsAndStudies) {
    std::map<QString, QString> captionToDefinition;
    for (const auto &b : experimenterButtons()) {
        EXPECT_FALSE(b.definition.isEmpty());
        EXPECT_FALSE(b.form.isEmpty());
        // Buttons are keyed by caption and form joined with "@", so the dot-probe Faces button is
        // looked up as "Faces@DPROBEform".
        captionToDefinition[b.caption + "@" + b.form] = b.definition;
    }
    EXPECT_EQ(captionToDefinition["Faces@DPROBEform"], "dotp");
    EXPECT_EQ(captionToDefinition["OC DP@DPROBEform"], "IDEODP");
    EXPECT_EQ(captionToDefinition["AAIPRAC@Inttrain"], "INTPRAC");
    EXPECT_EQ(captionToDefinition["ERN train@posForm"], "FLANKER");
    EXPECT_EQ(captionToDefinition["Blink@VblinkF"], "Blink");

    const auto &groups = choiceGroups();
    ASSERT_EQ(groups.size(), 14u);
    // Each group item pairs a caption with its definition.
    EXPECT_EQ(groups[0].items[1], (std::pair<QString, QString>{"Set A", "POSA"}));
    EXPECT_EQ(groups[8].caption, "Homographs");
    EXPECT_EQ(groups[8].items.size(), 6u);

    const auto &studies = changeStudyItems();
    // The change-study list has 67 entries, and its first and last captions begin with programme
    // numbers 101 and 9001.
    EXPECT_EQ(studies.size(), 67u);
    EXPECT_TRUE(studies.front().second.startsWith("101 "));
    EXPECT_TRUE(studies.back().second.startsWith("9001 "));
}
