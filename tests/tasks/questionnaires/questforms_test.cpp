// The questionnaire forms end to end from the hub's launch: word rating with its
// log stored page by page, the experimenter's list tools, the picture rating,
// the questionnaire battery into "vidrate", and the ratings through export and
// analysis.
#include "analysis/analysiscore.h"
#include "app/settings.h"
#include "curriculum/cdatexport.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/taskfixture.h"
#include "tasks/questionnaires/assess.h"
#include "tasks/questionnaires/assessitems.h"
#include "tasks/questionnaires/newassess.h"
#include "tasks/questionnaires/ocassessf.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Returns an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison against the expected content rather than as an error.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Splits on '\n' and drops empty parts, so a trailing newline or blank line does not add to a
// count; the tests compare these lists and their sizes.
QStringList memoLines(const QPlainTextEdit *m) {
    return m->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Drives the word rating and picture rating forms through the hub launch helpers of TaskTest,
// reading dialogs, runs and stored trial lines back through the fixture.
class RatingTest : public test::TaskTest {
  protected:
    // The form lives as long as the program: each test starts from its defaults.
    void SetUp() override {
        TaskTest::SetUp();
        // Every selection combo goes back to its first entry and loadfromRadioG to its second, and
        // the three list memos are emptied, so thresholds or lists chosen in one test cannot shape
        // the next.
        for (QComboBox *c : {oc()->threatRG, oc()->neutralRG, oc()->matchRG, oc()->nntrialsRG, oc()->clearRG,
                             oc()->tttypeRG})
            c->setCurrentIndex(0);
        oc()->loadfromRadioG->setCurrentIndex(1);
        for (QPlainTextEdit *m : {oc()->Memo2, oc()->Memo3, oc()->Memo4})
            m->clear();
    }
    // Looks the form up by its object name through the fixture's typed lookup.
    TOCASSESSF *oc() { return form<TOCASSESSF>("OCASSESSF"); }
    // Words w0 ... : threat (class 1) on even lines, neutral (class 2) on odd ones.
    void addWords(int n, const QString &name = "OCASSESS") {
        // With randomize "0" the list keeps file order, so rows show words in order, 15 to a page;
        // n = 3 gives "w0,1\r\nw1,2\r\nw2,1\r\n", and the "inst" text is what the form shows as
        // instructions.
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("w%1,%2").arg(i).arg(i % 2 ? 2 : 1);
        addDefinition(name, {{"trials", lines.join("\r\n") + "\r\n"},
                             {"randomize", "0"},
                             {"whatisit", "1"},
                             {"inst", "Rate each word."}});
    }
    // Index 0 is logged as "-3" and index 6 as "+3", each step adding one, so index 3 is "0" and
    // index 5 is "+2".
    void rate(int row, int index) { oc()->rateG[size_t(row)]->button(index)->setChecked(true); }
    void ratePage(int index) {
        // Hidden rows on a short last page are skipped: with 20 words page 2 shows five rows, so
        // only rows 0 to 4 get an answer and the rest stay unchecked.
        for (int r = 0; r < wordrating::kWordsPerPage; ++r)
            if (oc()->rateG[size_t(r)]->button(0)->isVisible()) rate(r, index);
    }
    // 20 words: page 1 all "-3" except the first ("+3"), page 2 all "+2".
    void rateTwentyWords() {
        // Ends with w0 at "+3", w1 to w14 at "-3" and w15 to w19 at "+2"; the second nextB leaves
        // the last page and finishes the run, with even words threat (class 1) and odd ones
        // neutral.
        addWords(20);
        ASSERT_TRUE(launch("OCASSESS", "OCASSESSF"));
        click(oc()->StartB);
        ratePage(0);
        rate(0, 6);
        click(oc()->nextB);
        ratePage(5);
        click(oc()->nextB);
    }
};

TEST_F(RatingTest, RatesPageByPageStoringTheLogAfterEachPage) {
    addWords(20);
    ASSERT_TRUE(launch("OCASSESS", "OCASSESSF"));
    EXPECT_EQ(visibleForm(), oc());
    EXPECT_EQ(oc()->instMemo->toPlainText(), "Rate each word.");
    // Start creates the run, which is why the run count becomes 1 here and not at launch.
    click(oc()->StartB);
    EXPECT_EQ(runCount(), 1);
    EXPECT_EQ(oc()->RatingPages->currentWidget(), oc()->RatePage);
    EXPECT_EQ(oc()->wordL[3]->text(), "3) w3");

    ratePage(0);
    // An exclusive QButtonGroup keeps its checked button checked, so exclusivity is lifted just
    // long enough to leave row 7 unanswered, then restored.
    oc()->rateG[7]->setExclusive(false);
    oc()->rateG[7]->checkedButton()->setChecked(false);
    oc()->rateG[7]->setExclusive(true);
    click(oc()->nextB);
    // The refusal shows exactly one dialog and leaves the session on page 0, so nothing of the
    // page is stored yet.
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].title, "Attention");
    EXPECT_EQ(dialogs.log()[0].text, "Please rate all items before you do continue");
    EXPECT_EQ(oc()->session()->page(), 0);

    rate(7, 3);
    click(oc()->nextB);
    // Page 1 is stored at once; the words not yet rated are logged as -12.
    QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 20);
    // The first fields are the presentation position, the list line, the participant's number and
    // initials and one more sign-in field; field 5, the time stamp, is skipped because it varies.
    EXPECT_EQ(lines[0].section(',', 0, 4), "1,1,12345678,ABC,1");
    EXPECT_EQ(lines[0].section(',', 6), "15.56,w0,1,-3");
    EXPECT_EQ(lines[7].section(',', -1), "0");
    EXPECT_EQ(lines[15].section(',', -1), "-12");
    // The end date stays empty while pages remain; it is set only once the last page is passed.
    EXPECT_TRUE(runField("edate").isNull());

    // Page 2 shows five words; the rest of its rows are hidden.
    EXPECT_EQ(oc()->wordL[4]->text(), "19) w19");
    EXPECT_EQ(oc()->wordL[5]->text(), "");
    EXPECT_FALSE(oc()->rateG[5]->button(0)->isVisible());
    ratePage(6);
    click(oc()->backB); // back keeps both pages' answers
    // Page 1's row 7 keeps the "0" given after the refusal.
    EXPECT_TRUE(oc()->rateG[7]->button(3)->isChecked());
    click(oc()->nextB);
    // Going forward again restores the "+3" answers page 2 had when back was pressed.
    EXPECT_TRUE(oc()->rateG[0]->button(6)->isChecked());
    click(oc()->nextB);

    EXPECT_EQ(oc()->RatingPages->currentWidget(), oc()->ThanksPage);
    lines = trialLines();
    ASSERT_EQ(lines.size(), 20);
    // The last line now holds w19's "+3", logged as 3, in place of the -12 stored after page 1.
    EXPECT_EQ(lines[19].section(',', -3), "w19,2,3");
    EXPECT_FALSE(runField("edate").isNull());
    // Each of the 20 log lines also reaches the hub's memo.
    EXPECT_EQ(hubMemo().size(), 20);
}

TEST_F(RatingTest, SelectsWordsAndBuildsTheFinalFile) {
    rateTwentyWords();
    // Rating runs first so the selection tools have stored ratings to filter.
    oc()->PageControl1->setCurrentWidget(oc()->CreatePage);
    // Threat words rated at most "0"; neutral words rated at most "0" and at least "-3".
    oc()->threatRG->setCurrentIndex(3);
    oc()->neutralRG->setCurrentIndex(3); // at most "3": page 2's "+2" neutral words too
    // Threat: w2 to w14 are "-3", while w0 ("+3") and w16, w18 ("+2") exceed the threshold,
    // leaving seven; neutral: the seven odd page-1 words plus w15, w17 and w19 make ten.
    click(oc()->SwordsB);
    EXPECT_EQ(memoLines(oc()->Memo2), (QStringList{"w2", "w4", "w6", "w8", "w10", "w12", "w14"}));
    EXPECT_EQ(memoLines(oc()->Memo3).size(), 10);
    click(oc()->cbalance); // 7 against 10: refused, both lists cleared
    ASSERT_FALSE(dialogs.log().empty());
    EXPECT_EQ(dialogs.log().back().text, "The two file need to have the same number of stimuli.");
    EXPECT_TRUE(oc()->Memo2->toPlainText().isEmpty());
    EXPECT_TRUE(oc()->Memo3->toPlainText().isEmpty());

    // The balance refusal emptied both memos, so both lists are selected again; the odd page-2
    // words now drop out and neutral matches threat at seven.
    oc()->neutralRG->setCurrentIndex(0); // at most "0"
    click(oc()->SwordsB);
    EXPECT_EQ(memoLines(oc()->Memo3), (QStringList{"w1", "w3", "w5", "w7", "w9", "w11", "w13"}));
    oc()->nntrialsRG->setCurrentIndex(1); // "No"
    // Seven threat and seven neutral words yield 56 lines; built[0] pairs w2 with w1 and built[2]
    // swaps the pair.
    click(oc()->tDtrainB);
    const QStringList built = memoLines(oc()->Memo4);
    ASSERT_EQ(built.size(), 56);
    EXPECT_EQ(built[0], "w2,w1,1,2,3,500,1");
    EXPECT_EQ(built[2], "w1,w2,1,1,4,500,1");
    oc()->clearRG->setCurrentIndex(1); // "No": the next builder appends
    // With clearing off, the second builder's 56 lines follow the first builder's 56, giving 112.
    click(oc()->tatrainB);
    EXPECT_EQ(memoLines(oc()->Memo4).size(), 112);

    // Saved where the setting says, or in the program folder when it is empty.
    const QString path = home.file("final.txt");
    // The queued answer supplies the file name the save dialog returns; the logged value is the
    // folder the dialog opened in.
    dialogs.push(ui::Answer::withText(path));
    click(oc()->ToolButton2);
    EXPECT_EQ(dialogs.log().back().value, homeDir());
    // The saved file holds exactly the memo's lines.
    EXPECT_EQ(readAll(path).split('\n', Qt::SkipEmptyParts), memoLines(oc()->Memo4));
    setSetting(kFinalFolderKey, home.file("lists"));
    // A cancelled dialog still logs its start folder, now the configured one.
    dialogs.push(ui::Answer::cancel());
    click(oc()->ToolButton2);
    EXPECT_EQ(dialogs.log().back().value, home.file("lists"));
    // Reset to empty so the folder setting does not carry into later tests.
    setSetting(kFinalFolderKey, QString());

    // All 20 rated words are dealt between the reading and decision memos; a line reads word,
    // class, rating, so w0 appears as "w0,1,3".
    click(oc()->marlow);
    EXPECT_EQ(memoLines(oc()->WordReadingMemo).size() + memoLines(oc()->LexDecMemo).size(), 20);
    EXPECT_EQ(memoLines(oc()->WordReadingMemo).first(), "w0,1,3");
    // Although clearing is set to "No", Memo4 ends with 48 lines rather than 112 plus more, so
    // this builder replaces the memo's contents.
    click(oc()->negPrime);
    EXPECT_EQ(memoLines(oc()->Memo4).size(), 48);
}

TEST_F(RatingTest, TheBlindedFileRefusesNumbersOutsideItsTableAndWritesTheCode) {
    addWords(1);
    ASSERT_TRUE(launch("OCASSESS", "OCASSESSF"));
    oc()->PageControl1->setCurrentWidget(oc()->CreatePage);
    oc()->tttypeRG->setCurrentIndex(2); // "Blind"
    // Digits 9, 9, 9 make experiment number 999, which is refused: the single dialog names the
    // experiment number, and neither the code file nor the list is written.
    for (QLineEdit *e : {oc()->hundredsE, oc()->tensE, oc()->onesE})
        e->setText("9");
    oc()->partnumE->setText("3");
    click(oc()->blindbtn);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("experiment number")) << dialogs.log()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(home.file("codeforAAT.txt")));
    EXPECT_TRUE(oc()->Memo4->toPlainText().isEmpty());

    oc()->hundredsE->setText("0");
    oc()->tensE->setText("1");
    oc()->onesE->setText("2");
    click(oc()->blindbtn);
    // Digits 0, 1, 2 form 12; the expected result comes from the same dplists::blinded call with
    // 12 and partnumE's 3, the code file holding its code plus a newline and Memo4 its lines.
    const dplists::BlindResult expected = dplists::blinded(dplists::BlindType::Blind, 12, 3);
    EXPECT_EQ(readAll(home.file("codeforAAT.txt")), expected.code + "\n");
    EXPECT_EQ(memoLines(oc()->Memo4), expected.lines);
}

TEST_F(RatingTest, TheFinalFileOfOneParticipantIsNotHandedToTheNext) {
    addWords(1);
    ASSERT_TRUE(launch("OCASSESS", "OCASSESSF"));
    oc()->PageControl1->setCurrentWidget(oc()->CreatePage);
    oc()->Memo2->setPlainText("threat");
    oc()->Memo3->setPlainText("calm");
    // One word in each memo balances, so cbalance builds a non-empty idiographic list.
    click(oc()->cbalance);
    ASSERT_FALSE(oc()->idiographicList().isEmpty());
    // Signing in another participant clears both the list and the built-file memo, so nothing
    // built for one person reaches the next.
    signIn({22222222, "DEF", 3003, 1, "15.56"});
    EXPECT_EQ(oc()->idiographicList(), "");
    EXPECT_TRUE(oc()->Memo4->toPlainText().isEmpty());
}

TEST_F(RatingTest, RatingsAreExportedDecodedAndAnalysed) {
    rateTwentyWords();
    const QStringList stored = trialLines();
    // On failure the assertion prints every dialog text and the run count to show why fewer lines
    // were stored.
    ASSERT_EQ(stored.size(), 20) << dialogs.texts().join("|").toStdString() << " runs " << runCount();
    // Exports the study for participant 12345678/ABC into the home folder, stamped with the
    // current time.
    const cdat::WrittenExport w = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678", "ABC",
                                                    QDateTime::currentDateTime(), home.path());
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.file("out");
    QDir().mkpath(o.outputDir);
    analysis::AnalysisCore core(o);
    // analyze returns 0 on success; every stored log line must then appear verbatim in the assess
    // text.
    EXPECT_EQ(core.analyze({w.path}), 0);
    const QString assess = QString::fromUtf8(core.text(analysis::Kind::Assess).text);
    for (const QString &line : stored)
        EXPECT_TRUE(assess.contains(line)) << line.toStdString();
}

TEST_F(RatingTest, EachSingleConditionStoresItsOwnRowAndDoneHandsOver) {
    // The second trial line has fewer fields than the first; both are stored as given behind a
    // running number.
    addDefinition("PICAS", {{"trials", "1,p1.png,1,1,calm,x\r\n2,p2.png,2,0\r\n"},
                            {"randomize", "0"},
                            {"FixD", "100"},
                            {"PrimeD", "200"},
                            {"isi", "300"}});
    // Both pictures are written to the home folder so the form can load them; only a non-null
    // pixmap is checked, not the picture's content.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(home.file("p1.png")));
    ASSERT_TRUE(img.save(home.file("p2.png")));
    // As programme 9001 launches it: the third page alone.
    lessons->show();
    hub::LaunchRequest request;
    request.definition = "PICAS";
    request.form = "OCASSESSF";
    // symptomPage 3 opens the picture page alone, with the first two tabs hidden.
    request.options.symptomPage = 3;
    ASSERT_TRUE(hub::launchByName(request, lessons));
    EXPECT_EQ(oc()->PageControl1->currentWidget(), oc()->PicPage);
    EXPECT_FALSE(oc()->PageControl1->isTabVisible(0));
    EXPECT_FALSE(oc()->PageControl1->isTabVisible(1));
    // The folder ends with a slash so the names p1.png and p2.png resolve inside the home folder.
    oc()->locationE->setText(home.path() + "/");
    const int before = runCount();
    // Each click runs one trial as its own run, adding one run per click.
    click(oc()->PicStartB);
    click(oc()->PicStartB);
    EXPECT_EQ(runCount(), before + 2);
    // Each stored line is the trial line with a running number in front: "1,p1.png,1,1,calm,x"
    // becomes "1,1,p1.png,1,1,calm,x".
    EXPECT_EQ(trialLines(), (QStringList{"1,1,p1.png,1,1,calm,x", "2,2,p2.png,2,0"}));
    EXPECT_FALSE(oc()->picImage->pixmap().isNull());
    // Done closes to the thanks form and stamps the end date.
    click(oc()->picratedonebtn);
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(runField("edate").isNull());

    // Multiple conditions: the first run inserts the row, later runs append to it.
    ASSERT_TRUE(launch("PICAS", "OCASSESSF"));
    oc()->PageControl1->setCurrentWidget(oc()->PicPage);
    // Memo10 holds one trial and Memo11 two, one naming a picture that does not exist.
    oc()->Memo10->setPlainText("1,p1.png,2,0");
    oc()->Memo11->setPlainText("1,p2.png,1,0\n2,missing.png,1,0");
    // emotionNeg inserts one run row and emotionPos appends to it, so both clicks add one run
    // holding three lines; the missing picture is still logged, with the definition name and its
    // trial line from field 6 on.
    click(oc()->emotionNeg);
    click(oc()->emotionPos);
    EXPECT_EQ(runCount(), before + 3);
    EXPECT_EQ(trialLines().size(), 3);
    EXPECT_EQ(trialLines()[2].section(',', 6), "PICAS,2,missing.png,1,0");
}

// --- the questionnaire battery ---------------------------------------------

class AssessTest : public test::TaskTest {
  protected:
    TAssess *as() { return form<TAssess>("Assess"); }
    // Added through the program's own "regs" dataset, as registration does.
    void addRegs(int sid, const QString &sida, int stage) {
        // Rows go in through the dataset registration uses, opened only when needed; username is
        // initials plus number, e.g. "ABC30000001".
        db::Dataset *regs = DBform->ABSTable7;
        ASSERT_TRUE(regs->isOpen() || regs->open());
        ASSERT_TRUE(regs->append());
        regs->fieldByName("sid").setInteger(sid);
        regs->fieldByName("sida").setString(sida);
        regs->fieldByName("username").setString(sida + QString::number(sid));
        regs->fieldByName("assessord").setInteger(stage);
        ASSERT_TRUE(regs->post());
    }
    int stageOf(int sid, const QString &sida) {
        auto regs = openTable("regs");
        // -99 marks a missing row so it cannot be mistaken for stage 0.
        return regs->locate(QStringList{"sid", "sida"}, QVariantList{sid, sida})
                   ? int(regs->fieldByName("assessord").asInteger())
                   : -99;
    }
    void answer(const QString &page, int item, int choice) {
        // The page name becomes its index through assessitems::pageIndex; item picks the row,
        // choice the button.
        as()->groups[size_t(assessitems::pageIndex(page))][size_t(item)]->button(choice)->setChecked(true);
    }
};

TEST_F(AssessTest, DoneSavesEveryAnswerAndAdvancesTheStageOfStagedProgrammes) {
    struct Case {
        int programme, stage, after;
        const char *firstPage;
    } cases[] = {{170, 0, 1, "SCARED"}, {178, 3, 4, "SCARED"}, {175, 4, 4, "SCARED"}, {3003, 0, 0, "PSWQ"}};
    int sid = 30000000;
    for (const Case &c : cases) {
        ++sid;
        SCOPED_TRACE(c.programme);
        // A row with the same number but other initials is added first, so advancing must match
        // both sid and sida; that row's stage stays 0.
        addRegs(sid, "XYZ", 0); // another participant with the same number comes first
        addRegs(sid, "ABC", c.stage);
        signIn({sid, "ABC", c.programme, 2, "15.56"});
        ASSERT_TRUE(launch("", "Assess"));
        EXPECT_EQ(as()->PageControl1->currentWidget()->objectName(), c.firstPage);
        // PSWQ is a tab only for unstaged programmes, and OLDASSESS is never among the tabs.
        EXPECT_EQ(as()->PageControl1->indexOf(as()->page("PSWQ")) >= 0, !assessitems::staged(c.programme));
        EXPECT_EQ(as()->PageControl1->indexOf(as()->OLDASSESS), -1);
        if (assessitems::staged(c.programme)) {
            answer("SCARED", 0, 2);
            answer("COMPUTER USE", 1, 4);
            // The staged path runs from SCARED, with COMPUTER USE also answered before the first
            // continue, to URICA, then two more continues and donebtn2.
            click(as()->continue2btn);
            EXPECT_EQ(as()->PageControl1->currentWidget()->objectName(), "URICA");
            click(as()->continue3btn);
            click(as()->continue4btn);
            click(as()->donebtn2);
        } else {
            answer("PSWQ", 0, 4);
            answer("PANAS", 9, 0);
            click(as()->continuebtn);
            EXPECT_EQ(as()->PageControl1->currentWidget()->objectName(), "PANAS");
            click(as()->donebtn);
        }
        EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
        EXPECT_EQ(stageOf(sid, "ABC"), c.after);
        EXPECT_EQ(stageOf(sid, "XYZ"), 0);

        auto v = openTable("vidrate");
        ASSERT_TRUE(v->last());
        EXPECT_EQ(v->fieldByName("sid").asInteger(), sid);
        EXPECT_EQ(v->fieldByName("session").asInteger(), 2);
        EXPECT_EQ(v->fieldByName("progt").asInteger(), c.programme);
        // vfq50 holds the stage the participant had at the start, not the advanced one.
        EXPECT_EQ(v->fieldByName("vfq50").asInteger(), c.stage);
        EXPECT_FALSE(v->fieldByName("edate").isNull());
        // Answered items store the chosen button index and unanswered ones -1.
        const std::map<QString, int> expected =
            assessitems::staged(c.programme)
                ? std::map<QString, int>{{"vfq27", 2},
                                         {"vfq44", 4},
                                         {"vfq46", 4},
                                         {"vfq1", -1},
                                         {"vfq45", -1}}
                : std::map<QString, int>{
                      {"vfq1", 4}, {"vfq26", 0}, {"vfq27", -1}, {"vfq44", -1}, {"vfq2", -1}};
        for (const auto &[column, value] : expected)
            EXPECT_EQ(v->fieldByName(column).asInteger(), value) << column.toStdString();
        // Hidden so the next case's visibleForm check sees the thanks form brought up anew.
        Thanks->hide();
    }
}

TEST_F(AssessTest, ClosingWithoutDoneSavesNothingAndLeadsToTheThanksForm) {
    ASSERT_TRUE(launch("", "Assess"));
    answer("PSWQ", 0, 1);
    // Closing without done still reaches the thanks form but writes no vidrate row.
    as()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(openTable("vidrate")->recordCount(), 0);
    // A new showing starts with every item unanswered.
    Thanks->hide();
    ASSERT_TRUE(launch("", "Assess"));
    // checkedId is -1 when no button in the group is checked, so the earlier answer did not carry
    // into the new showing.
    EXPECT_EQ(as()->groups[0][0]->checkedId(), -1);
}

TEST_F(AssessTest, ThePlaceholderFormSavesNothingAndClosesToTheHub) {
    ASSERT_TRUE(launch("", "NEWASSESS"));
    auto *n = form<TNEWASSESS>("NEWASSESS");
    // The placeholder has seven tabs, and closing returns to the lessons form rather than the
    // thanks form.
    EXPECT_EQ(n->PageControl1->count(), 7);
    n->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));
}

} // namespace
