// Prospective memory: the word lists, a full run of the engine, and the form from
// the hub's launch (results on the form, the key colour, back to the hub).
#include "app/rng.h"
#include "curriculum/lessons.h"
#include "support/taskfixture.h"
#include "tasks/further/prospective.h"
#include "tasks/further/prospectiveengine.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A bare presenter with no timing. It keeps the shown words and result lines in order and counts
// calls to done.
struct Rec : prospective::Presenter {
    void showWord(const QString &text) override { shown << text; }
    void addResult(const QString &line) override { results << line; }
    void done() override { ++doneCount; }
    QStringList shown, results;
    int doneCount = 0;
};

} // namespace

TEST(ProspectiveEngine, RunsEveryWordOnceAndRecordsCountsAndSignals) {
    // 104 neutral words and 8 targets give the 112 working entries the run goes through.
    EXPECT_EQ(prospective::neutralWords().size(), 104);
    EXPECT_EQ(prospective::neutralWords().front(), "FORK,0,1");
    EXPECT_EQ(prospective::neutralWords().back(), "NEWSPAPER,0,1");
    EXPECT_EQ(prospective::targetWords().size(), 8);

    Rec rec;
    prospective::Engine engine(rec);
    engine.setup();
    ASSERT_EQ(engine.working().size(), 112);
    engine.start();
    EXPECT_TRUE(engine.choose(3)); // the first choice only starts the run
    EXPECT_TRUE(rec.results.isEmpty());
    // Every fifth word is signalled before its choice, and choices cycle through 0 to 5, so each
    // result's last two fields can be predicted from k.
    for (int k = 0; k < 112; ++k) {
        if (k % 5 == 0) engine.signalTarget();
        ASSERT_TRUE(engine.choose(k % 6));
    }
    EXPECT_EQ(rec.doneCount, 1);
    // After the last word the engine refuses any further choice.
    EXPECT_FALSE(engine.choose(1));
    ASSERT_EQ(rec.results.size(), 112);
    ASSERT_EQ(rec.shown.size(), 112);
    QStringList words;
    for (int k = 0; k < 112; ++k) {
        const QStringList f = rec.results[k].split(',');
        ASSERT_EQ(f.size(), 5);
        // Each result starts with the word shown for it. Its first three fields are a working
        // entry, so the sorted lists must match: every entry ran exactly once.
        EXPECT_EQ(f[0], rec.shown[k]);
        EXPECT_EQ(f[3], QString::number(k % 6));
        EXPECT_EQ(f[4], k % 5 == 0 ? "1" : "0"); // a signal counts for the shown word only
        words << f.mid(0, 3).join(',');
    }
    words.sort();
    QStringList expected = engine.working();
    expected.sort();
    EXPECT_EQ(words, expected);
}

class ProspectiveFormTest : public test::TaskTest {
  protected:
    TProspective *form() { return TaskTest::form<TProspective>("Prospective"); }
    // Calling setCurrentIndex alone does not emit activated, so the signal is emitted by hand, the
    // way a user's pick would emit it.
    void choose(int index) {
        form()->countCB->setCurrentIndex(index);
        Q_EMIT form()->countCB->activated(index);
    }
    // Key events go to the combo box, which has focus during the run, with the auto-repeat flag as
    // given.
    void sendKey(QEvent::Type type, int k, bool autoRepeat = false) {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(form()->countCB, &e);
    }
};

TEST_F(ProspectiveFormTest, SignalledTargetsAreListedOnTheFormAndClosingReturnsToTheHub) {
    // Seed 3 fixes the word order, so TABLE comes at the same point on every run.
    pinSeed(3);
    addDefinition("PROOCD", {{"trials", ""}});
    ASSERT_TRUE(launch("PROOCD", "Prospective"));
    click(form()->SetupB);
    EXPECT_EQ(form()->workingList->count(), 112);
    click(form()->StartB);
    EXPECT_TRUE(form()->countCB->isVisible());
    EXPECT_TRUE(form()->TargetB->isVisible());
    choose(0);

    // Run to TABLE, answering the same count every time: each choice advances.
    int guard = 0;
    // The guard caps the loop at the list's length in case TABLE never shows.
    while (form()->wordL->text() != "TABLE" && guard++ < 112)
        choose(1);
    ASSERT_EQ(form()->wordL->text(), "TABLE");
    const int before = form()->resultsList->count();
    // Each choice after the starting one adds one result, so the count equals the loop's choices.
    EXPECT_EQ(before, guard);
    ASSERT_LT(before, 110) << "the seed puts TABLE too late for this test";

    // The colour while a key is held, auto-repeat included, and back on release.
    const QColor original = form()->colour();
    sendKey(QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(form()->colour(), QColor(Qt::cyan));
    // A repeated release and press stand for a held key; the colour stays cyan until the real
    // release.
    sendKey(QEvent::KeyRelease, Qt::Key_A, true);
    sendKey(QEvent::KeyPress, Qt::Key_A, true);
    EXPECT_EQ(form()->colour(), QColor(Qt::cyan));
    sendKey(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_EQ(form()->colour(), original);

    choose(2);
    ASSERT_EQ(form()->resultsList->count(), before + 1);
    // The working entry TABLE,2,2, then the choice 2 and a signal of 1: the held key counted as a
    // signal for TABLE.
    EXPECT_EQ(form()->resultsList->item(before)->text(), "TABLE,2,2,2,1");
    const QString next = form()->wordL->text();
    // The Target button marks the next word as signalled, as the key did.
    click(form()->TargetB);
    choose(2);
    EXPECT_TRUE(form()->resultsList->item(before + 1)->text().endsWith(",2,1"));
    EXPECT_TRUE(form()->resultsList->item(before + 1)->text().startsWith(next + ","));
    choose(4); // no key and no button
    EXPECT_TRUE(form()->resultsList->item(before + 2)->text().endsWith(",4,0"));

    // Keeps answering until the combo box is disabled at the end of the run.
    while (form()->countCB->isEnabled() && guard++ < 300)
        choose(3);
    EXPECT_EQ(form()->resultsList->count(), 112);
    EXPECT_TRUE(form()->resultsList->isVisible());
    click(form()->CloseB);
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));
    EXPECT_EQ(runCount(), 0); // nothing stored
    unpinSeed();
}
