// Imagery scanning: geometry and placements as tables, the engine's timed
// trace with the space-bar ready state, and the form run end to end from the
// hub's launch in virtual time, through the export into the analysis.
#include "analysis/analysiscore.h"
#include "app/rng.h"
#include "curriculum/cdatexport.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/quarvengine.h"
#include "tasks/further/quarvform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

using namespace vesk;

namespace {

// Corners are printed as (x,y) groups in order, so a placement compares as one string.
QString pointText(QPoint p) {
    return QString("(%1,%2)").arg(p.x()).arg(p.y());
}

QString cornersText(const std::array<QPoint, 4> &c) {
    return pointText(c[0]) + pointText(c[1]) + pointText(c[2]) + pointText(c[3]);
}

// Logs each presenter call. texts(from) lists events from an index on, so a check can cover only
// what followed a mark.
struct Rec : test::TraceRecorder<quarv::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showResponse(bool on) override { log("button", on ? "on" : "off"); }
    void placeBoxes(const std::array<QPoint, 4> &corners) override { log("place", cornersText(corners)); }
    void showBoxes(bool on, const std::array<QString, 4> &t) override {
        log("boxes", on ? QStringList{t[0], t[1], t[2], t[3]}.join('|') : "off");
    }
    void reminder(const QString &text) override { log("reminder", text); }
    QStringList texts(size_t from = 0) const {
        QStringList out;
        for (size_t i = from; i < events.size(); ++i)
            out << events[i].what + "=" + events[i].detail;
        return out;
    }
};

// Randomize defaults to 0, so trials run in file order.
kit::Checked checked(const QString &trials, const QString &randomize = "0") {
    return kit::check(kit::TaskDefinition("IMGEXP", {{"trials", trials}, {"randomize", randomize}}),
                      quarv::spec());
}

} // namespace

// Turn 1 gives no offset at either size. At size 60 the offsets are close to, but not exactly,
// twice those at 30: turn 5 gives 21,8 at 30 but 42,17 at 60. Each size is therefore rounded
// separately.
TEST(QuarvGeometry, RotationRoundsAsTheAnglesGive) {
    struct Case {
        int turn, size;
        quarv::Rotation r;
    } cases[] = {
        {1, 30, {0, 0}}, {2, 30, {6, 1}},  {3, 30, {11, 2}}, {4, 30, {16, 5}},  {5, 30, {21, 8}},
        {1, 60, {0, 0}}, {2, 60, {11, 1}}, {3, 60, {22, 4}}, {4, 60, {33, 10}}, {5, 60, {42, 17}},
    };
    for (const Case &k : cases) {
        const quarv::Rotation r = quarv::rotation(k.turn, k.size);
        EXPECT_EQ(r, k.r) << "turn " << k.turn << " size " << k.size << ": " << r.x << "," << r.y;
    }
}

// For a 1024x768 form the centre is (502,144). Unturned size-30 boxes sit 30 px above, right of,
// below and left of it. Turned at size 60, the first corner is 42 right of and 43 above the
// centre.
TEST(QuarvGeometry, BoxesSitAroundTheCentre) {
    const QPoint c = quarv::figureCentre(1024, 768);
    EXPECT_EQ(c, QPoint(502, 144));
    struct Case {
        int size;
        quarv::Rotation r;
        QString corners;
    } cases[] = {
        // at 90 degrees: above, right of, below and left of the centre
        {30, {0, 0}, "(502,114)(532,144)(502,174)(472,144)"},
        {60, {42, 17}, "(544,101)(545,161)(485,162)(484,102)"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(cornersText(quarv::boxCorners(c, k.size, k.r)), k.corners) << k.size;
    // sizeOf gives 30 and 60 for sizes 1 and 2, and changedSizeOf gives the other one.
    EXPECT_EQ(quarv::sizeOf(1), 30);
    EXPECT_EQ(quarv::sizeOf(2), 60);
    EXPECT_EQ(quarv::changedSizeOf(1), 60); // small empty boxes, large letters
    EXPECT_EQ(quarv::changedSizeOf(2), 30);
}

// Codes 1 to 4 put K alone in box one to four, and 5 to 8 do the same with M. Codes 10 to 21 put
// the same letter in two boxes, and 22 to 33 put K and M in two boxes. Code 9 fills none.
TEST(QuarvGeometry, PlacementCodesFillTheirBoxes) {
    struct Case {
        int code;
        QString boxes;
    } cases[] = {
        {1, "K|||"},   {3, "||K|"},   {5, "M|||"},   {8, "|||M"},   {10, "K|K||"}, {12, "K|||K"},
        {15, "||K|K"}, {16, "M|M||"}, {21, "||M|M"}, {22, "|K|M|"}, {23, "|K||M"}, {24, "||K|M"},
        {25, "|K|M|"}, {28, "|M|K|"}, {29, "|M||K"}, {30, "||M|K"}, {33, "||M|K"}, {9, "|||"},
    };
    for (const Case &k : cases) {
        const auto b = quarv::placement(k.code, "K", "M");
        EXPECT_EQ(QStringList({b[0], b[1], b[2], b[3]}).join('|'), k.boxes) << k.code;
    }
    // Over 2000 seeded draws, one-letter placements cover exactly 1 to 8 and two-letter ones
    // exactly the 24 codes from 10 to 33, so 9 is never drawn.
    pinSeed(4);
    std::set<int> one, two;
    for (int i = 0; i < 2000; ++i) {
        one.insert(quarv::drawPlacement(true));
        two.insert(quarv::drawPlacement(false));
    }
    EXPECT_EQ(one.size(), 8u);
    EXPECT_EQ(*one.begin(), 1);
    EXPECT_EQ(*one.rbegin(), 8);
    EXPECT_EQ(two.size(), 24u);
    EXPECT_EQ(*two.begin(), 10);
    EXPECT_EQ(*two.rbegin(), 33);
    unpinSeed();
}

TEST(QuarvEngine, EveryTrialWaitsForSpaceAndRemindsWhenAnsweredEarly) {
    ScopedVirtualClock clock;
    pinSeed(6);
    Rec rec;
    // (502,144) is the centre figureCentre gives for 1024x768, so corners here match the geometry
    // tables.
    quarv::Engine engine(rec, {"12", "ABC", "3", "15.56"}, {502, 144});
    EXPECT_FALSE(engine.ready()); // nothing before the start
    engine.start(checked("0,K,M,1,1,1,1\n1,K,M,2,1,5,2"));
    const QString small1 = "place=(502,114)(532,144)(502,174)(472,144)";
    const QStringList display = {small1,     "fixation=on", "wait=500", "fixation=off",
                                 "wait=500", "boxes=|||",   "button=on"};
    // The start's 500 ms wait comes first. Each trial then places its boxes, shows fixation for
    // 500 ms, waits 500 ms, shows the boxes empty and enables the button.
    EXPECT_EQ(rec.texts(), QStringList{"wait=500"} + display);

    // An answer before Space: the reminder, then the same trial's display again.
    size_t mark = rec.events.size();
    // A click before Space is not recorded: the display is torn down, the reminder is given, and
    // the same trial is shown again.
    clock->advanceMs(300);
    EXPECT_TRUE(engine.respond(kit::MouseButton::Left));
    EXPECT_EQ(rec.texts(mark),
              QStringList({"button=off", "boxes=off", "reminder=" + quarv::kReminder}) + display);
    EXPECT_TRUE(rec.lines.isEmpty());

    // ready stands for Space; it is taken only once per trial while the trial waits for it.
    EXPECT_TRUE(engine.ready());
    EXPECT_FALSE(engine.ready()); // once per trial
    const int code1 = engine.placementCode();
    ASSERT_GE(code1, 1);
    ASSERT_LE(code1, 8);
    clock->advanceMs(10);
    EXPECT_FALSE(engine.respond(kit::MouseButton::Left)); // under the floor
    clock->advanceMs(400);
    EXPECT_TRUE(engine.respond(kit::MouseButton::Right));
    ASSERT_EQ(rec.lines.size(), 1);
    const QStringList f = rec.lines[0].split(',');
    EXPECT_EQ(f.mid(0, 4), (QStringList{"1", "12", "ABC", "3"}));
    EXPECT_EQ(f[5], "15.56");
    EXPECT_EQ(f.mid(6, 7).join(','), "0,K,M,1,1,1,1");
    // After the trial's seven fields come the drawn placement code, the Right button's code 2, and
    // an RT of 410 ms, counted from Space as 10 + 400.
    EXPECT_EQ(f.mid(13), (QStringList{QString::number(code1), "2", "410"}));

    // Trial 2: turn 5, small empty boxes; at Space the letters come in large ones.
    mark = rec.events.size();
    // Trial 2 turns 5 with its fourth field at 1 and its seventh at 2. At Space the boxes are
    // placed again at size 60, then filled.
    EXPECT_TRUE(engine.waitingForSpace());
    ASSERT_TRUE(engine.ready());
    const QStringList t = rec.texts(mark);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0], "place=" + cornersText(quarv::boxCorners({502, 144}, 60, {42, 17})));
    EXPECT_GE(engine.placementCode(), 10);
    const auto boxes = quarv::placement(engine.placementCode(), "K", "M");
    EXPECT_EQ(t[1], "boxes=" + QStringList({boxes[0], boxes[1], boxes[2], boxes[3]}).join('|'));
    // Before Space, trial 2's small empty boxes of size 30 were placed at the same turn.
    EXPECT_TRUE(rec.texts().contains("place=" + cornersText(quarv::boxCorners({502, 144}, 30, {21, 8}))));
    clock->advanceMs(250);
    EXPECT_TRUE(engine.respond(kit::MouseButton::Middle));
    // The Middle button records 0, with an RT of 250 ms.
    EXPECT_TRUE(rec.lines[1].endsWith(QString(",%1,0,250").arg(engine.placementCode())));
    EXPECT_EQ(rec.finishedCount, 1);
    // After the final trial Space is not taken.
    EXPECT_FALSE(engine.ready());
    unpinSeed();
}

class QuarvFormTest : public test::TaskTest {
  protected:
    Tquarvform *form() { return TaskTest::form<Tquarvform>("quarvform"); }
    // Hidden boxes show as -, so ||| means all four boxes are visible and empty.
    QString boxTexts() {
        QStringList t;
        for (auto *b : form()->Box)
            t << (b->isVisible() ? b->text() : "-");
        return t.join('|');
    }
};

// Seed 8 with randomize 1 draws an order; order() reports it, so the expected tails can be rebuilt
// from it.
TEST_F(QuarvFormTest, RunsFromTheHubWithSpaceAtFormLevelAndTheReminder) {
    pinSeed(8);
    const QStringList trials = {"a,F,L,1,1,1,1", "b,F,L,2,2,3,0", "c,P,R,2,1,5,2"};
    addDefinition("IMGEXP", {{"trials", trials.join("\n") + "\n"}, {"randomize", "1"}, {"inst", "Scan."}});
    ASSERT_TRUE(launch("IMGEXP", "quarvform"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_EQ(form()->instMemo->toPlainText(), "Scan.");
    key(Qt::Key_Space); // before Start: nothing
    EXPECT_EQ(runCount(), 0);
    click(form()->StartB);
    ASSERT_EQ(runCount(), 1);
    EXPECT_FALSE(form()->StartB->isVisible());
    EXPECT_EQ(boxTexts(), "|||"); // empty boxes wait for Space
    EXPECT_TRUE(form()->QuarvB->isVisible());
    const auto order = form()->engine()->order();

    // An answer first: the reminder (OK and Cancel), the trial shown again, nothing stored.
    press(form()->QuarvB, Qt::LeftButton, 200);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].text, quarv::kReminder);
    EXPECT_EQ(dialogs.log()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(trialLines().size(), 0);
    EXPECT_EQ(boxTexts(), "|||");

    QStringList expectedTails;
    const QStringList codes = {"1", "2", "0"};
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = trials[order[size_t(i)]].split(',');
        // A fourth field of 1 means 30 px, otherwise 60, as sizeOf gives.
        const int s = f[4] == "1" ? 30 : 60;
        // The centre comes from the form's own size, so the corner checks hold at whatever size
        // the form opens.
        const QPoint c = quarv::figureCentre(form()->width(), form()->height());
        EXPECT_EQ(form()->Box[0]->pos(), quarv::boxCorners(c, s, quarv::rotation(f[5].toInt(), s))[0]) << i;
        form()->QuarvB->setFocus(); // Space is the form's, never the focused button's
        key(Qt::Key_Space, 100);
        const int code = form()->engine()->placementCode();
        const auto b = quarv::placement(code, f[1], f[2]);
        EXPECT_EQ(boxTexts(), QStringList({b[0], b[1], b[2], b[3]}).join('|')) << i;
        // Where the seventh field is 2, the letters arrive in boxes of the changed size, so the
        // first box moves to that size's corner.
        if (f[6] == "2") {
            const int big = quarv::changedSizeOf(f[4].toInt());
            EXPECT_EQ(form()->Box[0]->pos(),
                      quarv::boxCorners(c, big, quarv::rotation(f[5].toInt(), big))[0]);
        }
        // RTs of 300, 400 and 500 ms, with Left, Right and Middle recorded as 1, 2 and 0.
        press(form()->QuarvB, buttons[i], 300 + 100 * i);
        expectedTails << trials[order[size_t(i)]] +
                             QString(",%1,%2,%3").arg(code).arg(codes[i]).arg(300 + 100 * i);
    }
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    // Start is made visible again inside the form even though the form itself has been hidden
    // behind Thanks.
    EXPECT_TRUE(form()->StartB->isVisibleTo(form()));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(',');
        // The first field counts trials; the next three come from the fixture.
        EXPECT_EQ(f.mid(0, 4), (QStringList{QString::number(i + 1), "12345678", "ABC", "1"}));
        EXPECT_EQ(f.mid(6).join(','), expectedTails[i]);
    }
    // The early answer's reminder stays the only dialog of the whole run.
    EXPECT_EQ(dialogs.log().size(), 1u);

    // Export, decode and analyse: the lines reach the analysis's general table.
    const auto written = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678", "ABC",
                                           QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5)), home.path());
    // The export time is fixed, so the written file does not depend on the clock.
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.path();
    analysis::AnalysisCore core(o);
    EXPECT_EQ(core.analyze({written.path}), 0);
    const QString assessText = QString::fromUtf8(core.text(analysis::Kind::Assess).text);
    // Each stored line must appear verbatim in the Assess text.
    for (const QString &l : lines)
        EXPECT_TRUE(assessText.contains(l)) << assessText.toStdString();
    unpinSeed();
}

TEST_F(QuarvFormTest, ABadTurnStartsNothing) {
    addDefinition("IMGEPRAC", {{"trials", "a,F,L,1,1,1,1\na,F,L,1,1,x,1"}});
    ASSERT_TRUE(launch("IMGEPRAC", "quarvform"));
    click(form()->StartB);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("line 2, field 6")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->StartB->isVisible());
}
