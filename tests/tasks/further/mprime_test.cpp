// Picture rating and recognition: a study and recognition run from the hub's
// launch, compared line by line, and the definition checks at Start.
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"
#include "support/taskfixture.h"
#include "tasks/further/mprime.h"
#include "tasks/further/mprimeengine.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;

// Each case gives the rating, the old/new index and the remember/know index, plus one each,
// written one after another as digits. So 6, 1, 2 gives 7, 2, 3, or 723. Rating 9 puts a two-digit
// 10 in front, giving 1023, and all zeros give 111.
TEST(MprimeCodes, DigitsReadRatingOldNewAndJudgement) {
    struct Case {
        int rating, oldNew, remKnow, code;
    } cases[] = {{6, 1, 2, 723}, {2, 0, 1, 312}, {9, 1, 2, 1023}, {0, 0, 0, 111}};
    for (const Case &c : cases)
        EXPECT_EQ(mprime::responseCode(c.rating, c.oldNew, c.remKnow), c.code);
}

namespace {
// Fixture for the MPRIME form. It stores pictures in the database under their file name and gives
// radio answers after a span of virtual time, so response times can be worked out by adding up the
// waits.
class MprimeFormTest : public test::TaskTest {
  protected:
    TMPRIME *form() { return TaskTest::form<TMPRIME>("MPRIME"); }
    // Writes a solid 40x40 JPEG into the test home and loads it into the database. If either step
    // fails, the ASSERTs record a fatal failure and leave the helper.
    void storePicture(const QString &fname, Qt::GlobalColor colour) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.file(fname + ".jpg");
        ASSERT_TRUE(image.save(path, "JPEG"));
        ASSERT_TRUE(DBform->LoadFileToDB(path));
    }
    // Lets afterMs of virtual time pass before the click, so that time counts in the response time
    // of the trial being answered.
    void choose(RadioGroup *group, int item, double afterMs = 0) {
        runFor(afterMs);
        group->button(item)->click();
    }
    // The wait observer is a static hook shared by every form. Clearing it before the base
    // teardown keeps the lambda, which captures this test's locals by reference, from being called
    // after the test ends.
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        TaskTest::TearDown();
    }
};
} // namespace

TEST_F(MprimeFormTest, StudyAndRecognitionRunToTheThanksForm) {
    storePicture("P10", Qt::red); // begins with "P1" and comes first: never taken for it
    storePicture("P1", Qt::green);
    storePicture("P2", Qt::blue);
    // Three trials kept in file order. The third names a picture that was never stored. Trial
    // one's third field is 1 and the others' is 2, matching the first prompt's study title and the
    // later trials' recognition groups.
    addDefinition("MPRIME1", {{"trials", "P1,b1,1,s1,t1,100\r\nP2,b2,2,s2,t2,0\r\nMISSING,b3,2,s3,t3,50\r\n"},
                              {"FixD", "400"},
                              {"PrimeD", "300"},
                              {"randomize", "0"},
                              {"inst", "Rate the pictures"}});
    // What the picture panel holds while each picture is up.
    QStringList shown;
    // The hook receives each form's waits. Only this form's 300 ms waits, the PrimeD set above,
    // are treated as a picture being up. The centre pixel of the panel tells which stored picture
    // it holds.
    kit::TaskForm::waitObserver() = [&](kit::TaskForm &f, int ms) {
        if (&f != form() || ms != 300) return;
        const QImage image = form()->Panel1->pixmap().toImage();
        if (!form()->Panel1->isVisible() || image.isNull()) {
            shown << "empty";
            return;
        }
        const QColor c = image.pixelColor(20, 20);
        // Reading one channel above 200, instead of an exact colour, tolerates the lossy JPEG
        // encoding.
        shown << (c.red() > 200 ? "red" : c.green() > 200 ? "green" : c.blue() > 200 ? "blue" : "other");
    };
    // Both labels are set to x first, so the 0.00 checked at the end can only come from this run.
    lessons->AccuracyL->setText("x");
    lessons->MeanRTL->setText("x");
    ASSERT_TRUE(launch("MPRIME1", "MPRIME"));
    EXPECT_EQ(form()->instmemo->toPlainText(), "Rate the pictures");
    click(form()->Startb); // 500 + 400 + 300 + 100 ms: the clock starts at 1300
    EXPECT_TRUE(form()->RatingRG->isVisible());
    EXPECT_EQ(form()->RatingRG->title(), "Pleasantness raingings?");
    EXPECT_FALSE(form()->oldnewrg->isVisible());
    choose(form()->RatingRG, 6, 500);
    click(form()->NextB, 300); // study: "7" gives 723 at 800 ms

    EXPECT_EQ(form()->RatingRG->ItemIndex(), -1) << "cleared for the next trial";
    EXPECT_EQ(form()->RatingRG->title(), "Clarity raingings");
    EXPECT_TRUE(form()->oldnewrg->isVisible());
    choose(form()->RatingRG, 2, 200);
    click(form()->NextB, 100); // only the rating: the reminder, nothing recorded
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].title, "Attention!");
    EXPECT_EQ(dialogs.log()[0].text, "Please make all the rating before you press next");
    // Still one line: the incomplete answer recorded nothing and kept the trial open.
    EXPECT_EQ(trialLines().size(), 1);
    choose(form()->oldnewrg, 0);
    choose(form()->remknorg, 1);
    click(form()->NextB, 300); // "3", Old, Know: 312 at 600 ms

    EXPECT_EQ(form()->oldnewrg->ItemIndex(), -1);
    EXPECT_EQ(form()->remknorg->ItemIndex(), -1);
    choose(form()->RatingRG, 9, 100);
    choose(form()->oldnewrg, 1);
    choose(form()->remknorg, 2);
    click(form()->NextB, 150); // "10", New, Guess: 1023 at 250 ms
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));

    // The third picture was never stored, so its panel reads empty instead of still holding the
    // blue picture of the trial before.
    EXPECT_EQ(shown, (QStringList{"green", "blue", "empty"}));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    // Each tail is the trial's fifth field, then its first four, the response code, its sixth
    // field and the RT summed from the waits: 500 + 300 = 800, 200 + 100 + 300 = 600, 100 + 150 =
    // 250.
    const QString tails[] = {"t1,P1,b1,1,s1,723,100,800", "t2,P2,b2,2,s2,312,0,600",
                             "t3,MISSING,b3,2,s3,1023,50,250"};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(',');
        ASSERT_EQ(f.size(), 15) << lines[i].toStdString();
        // Both leading fields count trials from 1; the next three come from the fixture's
        // defaults.
        EXPECT_EQ(f.mid(0, 5),
                  (QStringList{QString::number(i + 1), QString::number(i + 1), "12345678", "ABC", "1"}));
        EXPECT_EQ(f[6], "15.56");
        EXPECT_EQ(f.mid(7).join(','), tails[i]);
    }
    EXPECT_EQ(lessons->AccuracyL->text(), "0.00");
    EXPECT_EQ(lessons->MeanRTL->text(), "0.00");
}

// Each bad list must raise exactly one dialog at Start naming where it fails. It must store no run
// and leave Start visible so the definition can be retried.
TEST_F(MprimeFormTest, ABadListStartsNothing) {
    struct Case {
        QString trials, where;
    } cases[] = {{"P1,b,1,s,t,100\nP1,b,3,s,t,100", "line 2, field 3"}, // sfoe 1 or 2 only
                 {"P1,b,x,s,t,100", "line 1, field 3"},
                 {"P1,b,1,s,t,1,00", "line 1, field 6"}, // a comma inside the delay
                 {"P1,b,1,s,t", "line 1"}};
    // n gives each case its own definition name, so no launch reuses an earlier one.
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QString("MPRIME%1").arg(++n);
        addDefinition(name, {{"trials", c.trials}});
        ASSERT_TRUE(launch(name, "MPRIME"));
        // Clears the dialogs of the earlier cases, so each case counts only its own.
        dialogs.clear();
        click(form()->Startb);
        ASSERT_EQ(dialogs.log().size(), 1u) << c.trials.toStdString();
        EXPECT_TRUE(dialogs.log()[0].text.contains(c.where)) << dialogs.log()[0].text.toStdString();
        EXPECT_EQ(runCount(), 0);
        EXPECT_TRUE(form()->Startb->isVisible());
    }
}
