// Blink streams and keypad-grid trials leave in the export and come back,
// unchanged, in the analysis's table of other tasks.
#include "analysis/analysiscore.h"
#include "app/forms.h"
#include "curriculum/cdatexport.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "tasks/further/blinkform.h"
#include "tasks/further/iabform.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;

class BlinkExportTest : public test::TaskTest {};

// The first Blink stream is answered threat then water, and the second takes water only because
// its field 12 is 2. With two keypad-grid trials this makes four lines, and each must reach the
// analysis's Assess text unchanged.
TEST_F(BlinkExportTest, RunsAreExportedDecodedAndAnalysed) {
    addDefinition("Blink", {{"trials", "3,1,3,2,3,3,0,0,0,5,2,1,0,spider\n3,3,3,2,3,3,0,0,0,5,2,2,0"},
                            {"FixD", "300"},
                            {"PrimeD", "80"}});
    ASSERT_TRUE(launch("Blink", "BlinkForm"));
    auto *blink = TaskTest::form<TBlinkForm>("BlinkForm");
    click(blink->StartB);
    click(blink->ReadyB);
    click(blink->threatRB);
    click(blink->noRB);
    click(blink->ReadyB);
    click(blink->yesRB);
    click(blink->ReadyB);
    QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 2);
    // Hides the thanks form the Blink run ended on before the next task is launched.
    Thanks->hide();

    addDefinition("IABPRAC", {{"trials", "1,cup,a,b,c,d,e,f,g,h,i\n2,pen,j,k,l,m,n,o,p,q,r"}});
    ASSERT_TRUE(launch("IABPRAC", "IABform"));
    click(TaskTest::form<TIABform>("IABform")->StartB);
    // Keypad 4 after 700 ms and keypad 6 after 810 ms answer the two trials.
    keypad(Qt::Key_4, 700);
    keypad(Qt::Key_6, 810);
    lines << trialLines();
    ASSERT_EQ(lines.size(), 4);

    const cdat::WrittenExport written = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678",
                                                          "ABC", QDateTime::currentDateTime(), home.path());
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.path();
    analysis::AnalysisCore core(o);
    // analyze returns 0 here. The Assess text is split on CRLF with empty parts dropped before
    // each line is looked up.
    EXPECT_EQ(core.analyze({written.path}), 0);
    const QStringList routed =
        QString::fromUtf8(core.text(analysis::Kind::Assess).text).split("\r\n", Qt::SkipEmptyParts);
    for (const QString &line : lines)
        EXPECT_TRUE(routed.contains(line)) << line.toStdString();
}
