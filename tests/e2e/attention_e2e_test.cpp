// A participant's path through the real forms: registration and sign-in, the
// attention-training game launched as the hub launches it, a simulated game in
// virtual time, the thanks form, and the run stored under the participant.
#include "app/clock.h"
#include "curriculum/signinfixture.h"
#include "curriculum/thanks.h"
#include "data/definition.h"
#include "markers/eegform.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/posform.h"
#include "tasks/inhibition/soundfrm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

using namespace vesk;

namespace {

class AttentionPath : public test::SigninTest {
  protected:
    void SetUp() override {
        SigninTest::SetUp();
        if (HasFatalFailure()) return;
        thanks_.emplace(Thanks, new TThanks());
        sound_.emplace(soundfrm, new Tsoundfrm());
        markerForm_.emplace(EEGform, new TEEGform());
        game_.emplace(posForm, new TPosform());
    }
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
        SigninTest::TearDown();
    }
    ScopedVirtualClock clock;
    std::optional<test::GlobalForm<TThanks>> thanks_;
    std::optional<test::GlobalForm<Tsoundfrm>> sound_;
    std::optional<test::GlobalForm<TEEGform>> markerForm_;
    std::optional<test::GlobalForm<TPosform>> game_;
};

} // namespace

TEST_F(AttentionPath, RegisteredParticipantPlaysASimulatedGameToTheThanksForm) {
    ASSERT_TRUE(registerViaForm(QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("ABC"),
                                QStringLiteral("150"), QStringLiteral("ada"), QStringLiteral("pw")));
    ASSERT_TRUE(signInViaForm(QStringLiteral("ada"), QStringLiteral("pw")));
    const QString sid = signin->sidhold->text(), sida = signin->sidahold->text();
    ASSERT_FALSE(sid.isEmpty());
    hub->cusession = 2;

    // The game's definition, as the demo study or the editor stores it.
    db::Dataset &exp = definitions();
    ASSERT_TRUE(exp.append());
    const std::pair<const char *, const char *> columns[] = {{"name", "ANS"},
                                                             {"whatexp", "3"},
                                                             {"randomize", "1"},
                                                             {"FixD", "300"},
                                                             {"PrimeD", "500"},
                                                             {"MaskD", "325"},
                                                             {"MinRT", "150"},
                                                             {"MaxRT", "2000"},
                                                             {"fixt", "0"},
                                                             {"InputDev", "2"},
                                                             {"stypes", "0"},
                                                             {"idiographic", "1"},
                                                             {"Leaveon", "1"},
                                                             {"DoubleS", "0"},
                                                             {"whatisit", "1"},
                                                             {"respwindow", "20"},
                                                             {"stmdirection", "3"},
                                                             {"framewidth", "1500"},
                                                             {"ttype", "0"},
                                                             {"break", "0"},
                                                             {"end", "60"},
                                                             {"rlevelchange", "6"},
                                                             {"clevelchange", "10"},
                                                             {"alevelchange", "20"},
                                                             {"mlevelchange", "3"},
                                                             {"blevelchange", "40"},
                                                             {"winaccu", "0.8"},
                                                             {"autosave", "0"},
                                                             {"dosound", "0"},
                                                             {"simulate", "1"},
                                                             {"simmeanrt", "600"},
                                                             {"simsd", "100"},
                                                             {"simaccu", "95"},
                                                             {"simVTR", "20"},
                                                             {"simVTP", "10"},
                                                             {"somVTNC", "0"},
                                                             {"simVUR", "0"},
                                                             {"simVUP", "0"},
                                                             {"simVUNC", "0"},
                                                             {"simVPR", "30"},
                                                             {"simVPP", "10"},
                                                             {"simVPNC", "0"},
                                                             {"simflankeru", "10"},
                                                             {"simflankert", "20"},
                                                             {"simflankerp", "5"},
                                                             {"EEG", "0"},
                                                             {"dispcolor", "0"},
                                                             {"doboxes", "1"},
                                                             {"boxborder", "0"},
                                                             {"probecolor", "0.24"},
                                                             {"fixationcolor", "0.24"},
                                                             {"wordcolor", "5.20"},
                                                             {"inst", "Attention game\nWatch the cross."}};
    for (const auto &[column, value] : columns)
        exp.fieldByName(QLatin1String(column)).setString(QLatin1String(value));
    ASSERT_TRUE(exp.post());

    // The hub's launch: locate, show the task, hide the hub.
    ASSERT_TRUE(findDefinition(QStringLiteral("ANS")));
    posForm->show();
    hub->hide();
    EXPECT_TRUE(posForm->windowTitle().contains(QStringLiteral("My Code")));
    const QStringList words{"happy", "love",  "peace", "joy",   "kiss",  "death", "fear", "pain",
                            "war",   "shame", "chair", "table", "paper", "door",  "lawn"};
    for (int i = 0; i < 15; ++i)
        posForm->wordEdits[static_cast<size_t>(i)]->setText(words[i]);
    posForm->donebtn->click();
    posForm->ANSstartbtnClick();
    ASSERT_TRUE(posForm->Timer1->isActive()) << posForm->lastStartMessage().toStdString();

    // The simulated participant answers on the trial timer, at participant speed.
    const double started = clock->nowMs();
    for (int t = 0; t < 200 && posForm->isVisible(); ++t) {
        clock->advanceMs(posForm->Timer1->interval());
        posForm->Timer1Timer();
    }
    EXPECT_TRUE(Thanks->isVisible());
    EXPECT_FALSE(posForm->isVisible());
    EXPECT_GE(clock->nowMs() - started, 60 * 1500.0) << "every trial took at least the trial length";

    auto assess = openTable(QStringLiteral("assess"));
    ASSERT_EQ(assess->recordCount(), 1);
    ASSERT_TRUE(assess->first());
    EXPECT_EQ(assess->fieldByName(QStringLiteral("sid")).asString(), sid);
    EXPECT_EQ(assess->fieldByName(QStringLiteral("sida")).asString(), sida);
    EXPECT_EQ(assess->fieldByName(QStringLiteral("session")).asInteger(), 2);
    EXPECT_FALSE(assess->fieldByName(QStringLiteral("edate")).isNull()) << "the run was closed";
    const QStringList lines = assess->fieldByName(QStringLiteral("faces"))
                                  .asString()
                                  .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 60);
    int levelMax = 0;
    for (int t = 0; t < 60; ++t) {
        const QStringList f = lines[t].split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 79);
        EXPECT_EQ(f[0], QString::number(t + 1));
        EXPECT_EQ(f[1], sid);
        EXPECT_EQ(f[3], QStringLiteral("2"));
        levelMax = std::max(levelMax, f[15].toInt());
    }
    EXPECT_GE(levelMax, 1) << "an accurate simulated participant climbs";
    for (const QString &l : lines)
        EXPECT_TRUE(hub->Memo1->toPlainText().contains(l));
}
