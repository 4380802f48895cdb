// The video rating: the row prepared by the lesson completed, a row of its own
// when none was prepared, saved once; and the ratings through export and analysis.
#include "analysis/analysiscore.h"
#include "curriculum/cdatexport.h"
#include "curriculum/lessons.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/taskfixture.h"
#include "tasks/further/vidrateform.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Each test starts from an empty vidrate table. vr() looks the form up by name, prepare() adds
// rows before launch, and rows() reads back every row in table order.
class VidRateTest : public test::TaskTest {
  protected:
    Tvidrateform *vr() { return form<Tvidrateform>("vidrateform"); }
    // A row as the video lesson prepares it (no "edate" yet).
    void prepare(int sid, const QString &sida, int session) {
        auto v = openTable("vidrate");
        ASSERT_TRUE(v->append());
        v->fieldByName("sid").setInteger(sid);
        v->fieldByName("sida").setString(sida);
        v->fieldByName("session").setInteger(session);
        v->fieldByName("tdate").setDateTime(QDateTime::currentDateTime());
        ASSERT_TRUE(v->post());
    }
    // rated is true once edate is set. choices uses -99 for a null column, so a column never
    // written can be told apart from a stored -1.
    struct Row {
        int sid;
        QString sida;
        int session;
        bool rated;
        QList<int> choices;
        QStringList texts;
    };
    std::vector<Row> rows() {
        std::vector<Row> out;
        auto v = openTable("vidrate");
        // Stops at eof or when the record number reaches the count, whichever comes first.
        for (bool ok = v->first(); ok && !v->eof(); ok = v->next()) {
            Row r{int(v->fieldByName("sid").asInteger()),
                  v->fieldByName("sida").asString().trimmed(),
                  int(v->fieldByName("session").asInteger()),
                  !v->fieldByName("edate").isNull(),
                  {},
                  {}};
            // The six choice columns in question order, so choices[k] belongs to choiceG[k].
            for (const char *c : {"likevid", "easyvid", "seepic", "hearvid", "helpyou", "recommend"})
                r.choices << (v->fieldByName(c).isNull() ? -99 : int(v->fieldByName(c).asInteger()));
            // whyrec first, then the three main-topic fields, so mainE[1] lands at texts[2].
            for (const char *c : {"whyrec", "maintop1", "maintop2", "maintop3"})
                r.texts << v->fieldByName(c).asString().trimmed();
            out.push_back(r);
            if (v->recNo() >= v->recordCount()) break;
        }
        return out;
    }
};

// Only the first row's sid and sida should be completed. The second row checks that the form does
// not take a later row or overwrite another participant's row.
TEST_F(VidRateTest, CompletesThePreparedRowOfTheSignedInParticipantOnly) {
    prepare(12345678, "ABC", 1);
    prepare(87654321, "XYZ", 1); // another participant's row, later in the table
    ASSERT_TRUE(launch("", "vidrateform"));
    EXPECT_EQ(vr()->questionL[0]->text(), "1.\tHow much did you like the video?  ");
    // Button ids are stored as given: question 1 gets 6 and question 5 gets 0. Every unanswered
    // group is saved as -1, giving {6,-1,-1,-1,0,-1}.
    vr()->choiceG[0]->button(6)->setChecked(true);
    vr()->choiceG[4]->button(0)->setChecked(true);
    vr()->whyE->setText("It was clear");
    vr()->mainE[1]->setText("Breathing slowly");
    click(vr()->DoneB);
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    vr()->close(); // already saved: nothing more is written

    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].rated);
    EXPECT_EQ(r[0].choices, (QList<int>{6, -1, -1, -1, 0, -1}));
    // The unfilled mainE boxes are stored empty, because their prompts are not text.
    EXPECT_EQ(r[0].texts, (QStringList{"It was clear", "", "Breathing slowly", ""})); // prompts are hints
    EXPECT_EQ(r[1].sid, 87654321);
    EXPECT_FALSE(r[1].rated);
    // All -99 shows that the other participant's prepared row was never written to.
    EXPECT_EQ(r[1].choices, (QList<int>{-99, -99, -99, -99, -99, -99}));
}

TEST_F(VidRateTest, WithoutAPreparedRowItStoresAStampedRowOfItsOwn) {
    prepare(87654321, "XYZ", 1);
    // The only prepared row belongs to another participant, so the form must append its own row
    // using this sign-in's sid, sida and session 4.
    signIn({12345678, "ABC", 3003, 4, "15.56"});
    ASSERT_TRUE(launch("", "vidrateform"));
    vr()->close(); // closing saves too, with nothing chosen
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    // The foreign row stays unrated, and the new row comes after it.
    EXPECT_FALSE(r[0].rated);
    EXPECT_EQ(r[1].sid, 12345678);
    EXPECT_EQ(r[1].sida, "ABC");
    EXPECT_EQ(r[1].session, 4);
    EXPECT_TRUE(r[1].rated);
    // Closing with nothing chosen still stamps edate and stores -1 for every question.
    EXPECT_EQ(r[1].choices, (QList<int>{-1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(r[1].texts, (QStringList{"", "", "", ""}));
}

TEST_F(VidRateTest, RatingsAreExportedDecodedAndAnalysed) {
    prepare(12345678, "ABC", 1);
    ASSERT_TRUE(launch("", "vidrateform"));
    // Question q gets button q, so the six stored choices are 0 through 5.
    for (int q = 0; q < 6; ++q)
        vr()->choiceG[size_t(q)]->button(q)->setChecked(true);
    vr()->whyE->setText("Useful tips");
    click(vr()->DoneB);
    // The export is written under the fixture's home directory, and w.path points at the written
    // file.
    const cdat::WrittenExport w = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678", "ABC",
                                                    QDateTime::currentDateTime(), home.path());
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.file("out");
    QDir().mkpath(o.outputDir);
    analysis::AnalysisCore core(o);
    EXPECT_EQ(core.analyze({w.path}), 0);
    // The assess text uses CRLF line ends, and empty lines are dropped.
    const QStringList assess =
        QString::fromUtf8(core.text(analysis::Kind::Assess).text).split("\r\n", Qt::SkipEmptyParts);
    // Exactly one assess line carries the typed reason, and that line also names the participant.
    const QStringList rated = assess.filter("Useful tips");
    ASSERT_EQ(rated.size(), 1) << assess.join('\n').toStdString();
    EXPECT_TRUE(rated[0].contains("12345678")) << rated[0].toStdString();
}

} // namespace
