// A participant's run left unfinished and started again from the hub: the one
// question at Start, the study's setting, and the run going on in its own row.
#include "app/rng.h"
#include "app/settings.h"
#include "curriculum/thanks.h"
#include "data/definition.h"
#include "support/taskfixture.h"
#include "tasks/further/lexdecform.h"
#include "tasks/kit/resumestate.h"

#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>

using namespace vesk;

namespace {

struct Case {
    const char *name;
    const char *setting; // "" leaves the default
    std::optional<ui::Answer> answer;
    bool asked;
    bool continued;
};

class ResumeForm : public test::TaskTest {
  protected:
    TlexdecForm *form() { return TaskTest::form<TlexdecForm>("lexdecform"); }
    void SetUp() override {
        TaskTest::SetUp();
        QStringList trials;
        for (int i = 0; i < 5; ++i)
            trials << QStringLiteral("%1,prime%1,x,x,x,x,T6,T7,T8,T9,200,1,2,3,4").arg(i);
        addDefinition("LEXDECA1", {{"trials", trials.join("\r\n")}, {"randomize", "1"}, {"inst", "Press"}});
    }
    void TearDown() override {
        unpinSeed();
        TaskTest::TearDown();
    }
    // Starts the task from the hub and answers `presses` trials.
    void play(int presses) {
        ASSERT_TRUE(launch("LEXDECA1", "lexdecform"));
        click(form()->StartB);
        for (int i = 0; i < presses; ++i)
            press(form()->LEXBTN, Qt::LeftButton, 400);
    }
    static QString prime(const QString &line) { return line.split(',').value(6); }
};

class ResumeFormTest : public ResumeForm, public ::testing::WithParamInterface<Case> {};

TEST_P(ResumeFormTest, TheSettingAndTheAnswerDecideWhetherTheRunGoesOn) {
    const Case &c = GetParam();
    if (*c.setting) setSetting(QLatin1String(kit::kResumeSetting), QString::fromLatin1(c.setting));
    pinSeed(11);
    play(2);
    form()->close(); // the participant leaves (or the machine stops) after two trials
    ASSERT_EQ(runCount(), 1);
    dialogs.clear();
    if (c.answer) dialogs.push(*c.answer);

    pinSeed(12); // another order if the run were shuffled again
    play(0);
    const QStringList asked = dialogs.texts();
    ASSERT_EQ(asked.size(), c.asked ? 1 : 0) << asked.join('|').toStdString();
    if (c.asked) {
        EXPECT_EQ(asked[0], "This task was interrupted after 2 trials. Continue where it stopped?");
        EXPECT_EQ(dialogs.log()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
    EXPECT_EQ(runCount(), c.continued ? 1 : 2);
    EXPECT_EQ(form()->engine()->pi(), c.continued ? 2 : 0);
    for (int i = form()->engine()->pi(); i < 5; ++i)
        press(form()->LEXBTN, Qt::LeftButton, 400);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(runField("edate").isNull());

    const QStringList lines = trialLines();
    if (c.continued) {
        // One run: two lines, the marked continuation, three more; every list line once.
        ASSERT_EQ(lines.size(), 6);
        EXPECT_TRUE(lines[2].startsWith("resumed,12345678,ABC,1,")) << lines[2].toStdString();
        EXPECT_TRUE(lines[2].endsWith(",15.56,2,LEXDECA1")) << lines[2].toStdString();
        QSet<QString> primes;
        for (const QString &l : QStringList{lines[0], lines[1], lines[3], lines[4], lines[5]})
            primes << prime(l);
        EXPECT_EQ(primes.size(), 5);
        EXPECT_EQ(lines[3].split(',').first(), "3"); // numbered on
        EXPECT_EQ(hubMemo().mid(hubMemo().size() - 4), lines.mid(2));
    } else {
        EXPECT_EQ(lines.size(), 5); // a fresh run in a row of its own
        EXPECT_EQ(lines[0].split(',').first(), "1");
    }
    // Either way nothing is offered at the next start.
    dialogs.clear();
    play(0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(ResumeForm, ADefinitionChangedSinceStartsAfreshAndSaysWhy) {
    play(2);
    form()->close();
    // The experimenter edits the list before the participant comes back.
    db::Dataset &exp = definitions();
    ASSERT_TRUE(exp.locate(QStringLiteral("name"), QStringLiteral("LEXDECA1")));
    ASSERT_TRUE(exp.edit());
    exp.fieldByName(QStringLiteral("trials"))
        .setString(QStringLiteral("9,prime9,x,x,x,x,T6,T7,T8,T9,200,1,2,3,4"));
    ASSERT_TRUE(exp.post());
    dialogs.clear();
    play(0);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.texts()[0], "The unfinished run of LEXDECA1 cannot be continued: the definition was "
                                  "changed since. It starts again from the beginning.");
    EXPECT_EQ(runCount(), 2);
    EXPECT_EQ(form()->engine()->pi(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResumeFormTest,
                         ::testing::Values(Case{"AnsweredYes", "", ui::Answer::yes(), true, true},
                                           Case{"ContinueIsTheDefault", "", ui::Answer::ok(), true, true},
                                           Case{"AnsweredNo", "", ui::Answer::no(), true, false},
                                           Case{"SettingAuto", "auto", std::nullopt, false, true},
                                           Case{"SettingOff", "off", std::nullopt, false, false}),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
