// Picture-memory dot probe: pictures stored through the picture store and found
// by name, a short run from the hub's launch with a test picture whose name holds
// commas and is missing, the 18-field log, Yes/No as 6/7, one experimenter box
// and no marker.
#include "analysis/fields.h"
#include "app/dialogs.h"
#include "app/rng.h"
#include "app/settings.h"
#include "curriculum/thanks.h"
#include "markers/labjackud.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/dotprobe/peltoform.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Rec turns each presenter call into a timed trace event, so a test can compare the engine's exact
// order of steps as text; askSamePicture returns the field yes, which lets a test pick the Yes/No
// answer.
struct Rec : test::TraceRecorder<pelto::Presenter> {
    void showFixation(bool on) override { log("cross", on ? "on" : "off"); }
    void loadPair(const QString &t, const QString &b) override { log("pair", t + "/" + b); }
    void showPair(bool on) override { log("pair", on ? "on" : "off"); }
    void loadMemory(const QString &m, const QString &t) override { log("memory", m + "/" + t); }
    void showMemoryImage(bool test) override { log("image", test ? "test" : "memory"); }
    void showMemoryPanel(bool on) override { log("panel", on ? "on" : "off"); }
    void showProbe(const QString &l, bool top) override { log("probe", l + (top ? "@top" : "@bottom")); }
    void hideProbe() override { log("probe", "off"); }
    void showResponseButton(bool on) override { log("button", on ? "on" : "off"); }
    bool askSamePicture() override {
        log("ask", {});
        return yes;
    }
    void experimenterBreak() override { log("break", {}); }
    bool yes = true;
};

class PeltoTest : public test::TaskTest {
  protected:
    TPeltoform *form() { return TaskTest::form<TPeltoform>("Peltoform"); }
    // Writes a 40x30 PNG of one solid colour into the test's home directory, named after the
    // picture, and returns its path so it can be handed to the loader dialog.
    QString picture(const QString &name, Qt::GlobalColor colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.file(name + ".png");
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

} // namespace

// Runs the engine alone under a virtual clock with the seed pinned to 1, so the trial order and
// the probe side are the same on every run.
TEST(PeltoEngine, TracesTheMemoryPairProbeAndTestSteps) {
    ScopedVirtualClock clock;
    pinSeed(1);
    Rec rec;
    pelto::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // The single trial row has nine fields, and the trace below shows the last two arriving
    // together as the test name "TEST,x".
    const kit::Checked c =
        kit::check(kit::TaskDefinition(
                       "PeltoP", {{"trials", "T,B,1,2,3,40,MEM,TEST,x"}, {"fixd", "300"}, {"primed", "200"}}),
                   pelto::spec());
    ASSERT_TRUE(c.ok()) << c.message.toStdString();
    engine.start(c);
    QStringList got;
    for (const auto &e : rec.events)
        got << QStringLiteral("%1 %2=%3").arg(e.atMs).arg(e.what, e.detail);
    // In the trace, fixd gives the 300 ms waits after each cross. The memory picture and the later
    // cross each stay up for 1500 ms, primed gives the 200 ms pair, and the sixth trial field
    // gives the 40 ms gap before the probe, so 4100 + 200 + 40 = 4340.
    const QStringList expected = {
        "0 button=on",       "0 wait=500",     "500 cross=on",   "500 wait=300",
        "800 pair=T/B",      "800 cross=off",  "800 wait=300",   "1100 memory=MEM/TEST,x",
        "1100 image=memory", "1100 panel=on",  "1100 wait=1500", "2600 panel=off",
        "2600 cross=on",     "2600 wait=1500", "4100 cross=off", "4100 pair=on",
        "4100 wait=200",     "4300 pair=off",  "4300 wait=40",   "4340 probe=F@bottom",
        "4340 button=on"};
    EXPECT_EQ(got, expected);
    rec.events.clear();
    // A right press 300 ms after the probe is accepted, and press returns true for it.
    clock->advanceMs(300);
    ASSERT_TRUE(engine.press(kit::MouseButton::Right));
    got.clear();
    for (const auto &e : rec.events)
        if (e.what != "line") got << QStringLiteral("%1=%2").arg(e.what, e.detail);
    EXPECT_EQ(got, (QStringList{"probe=off", "image=test", "panel=on", "wait=1500", "panel=off",
                                "ask=", "button=off", "finished="}));
    // The seed is released here so that later tests do not inherit it.
    unpinSeed();
}

TEST_F(PeltoTest, StoredPicturesAreFoundAndARunLogsEighteenFields) {
    // The simulated U3 is emptied first, so that any marker sent during the run would show up in
    // the final check.
    setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
    labjack::simulatedU3().clearEvents();
    // The third trial's test name holds commas and is never stored, which exercises both quoting
    // in the log and the missing-picture path.
    addDefinition("PeltoP", {{"trials", "TOP,BOT,2,2,4,0,MEM,TOP\n"
                                        "BOT,TOP,1,2,2,0,MEM,MEM\n"
                                        "TOP,BOT,1,1,3,0,MEM,GONE,with,commas\n"},
                             {"FixD", "100"},
                             {"PrimeD", "200"},
                             {"break", "2"},
                             {"EEG", "3"},
                             {"randomize", "0"},
                             {"inst", "Remember the picture"}});
    ASSERT_TRUE(launch("PeltoP", "Peltoform"));
    EXPECT_FALSE(form()->LOADJPEG->isVisible()); // only for the experimenter
    // the loader stores through the picture store: names are found afterwards
    dialogs.push(ui::Answer::withText(picture("TOP", Qt::red) + ";" + picture("BOT", Qt::blue) + ";" +
                                      picture("MEM", Qt::green)));
    form()->LOADJPEGClick();
    auto pics = openTable(QStringLiteral("Veskpic2"));
    EXPECT_EQ(pics->recordCount(), 3);
    ASSERT_TRUE(pics->locate(QStringLiteral("fname"), QStringLiteral("MEM")));

    // Queued answers in the order the run asks for them: Yes for trial 1, No for trial 2, OK for
    // the experimenter box (break is 2), and Yes for trial 3.
    dialogs.clear();
    dialogs.push(ui::Answer::yes());
    dialogs.push(ui::Answer::no());
    dialogs.push(ui::Answer::ok()); // the experimenter box after the second trial
    dialogs.push(ui::Answer::yes());
    click(form()->startb);
    EXPECT_EQ(runCount(), 1);
    // Press delays add up for the first trial: the 10 ms press is below the floor and the middle
    // button is ignored, so pi stays 0 and the left press counts at 10 + 50 + 340 = 400 ms.
    press(form()->DPROBEN, Qt::LeftButton, 10);   // under the floor
    press(form()->DPROBEN, Qt::MiddleButton, 50); // not a response button: ignored
    EXPECT_EQ(form()->engine()->pi(), 0);
    press(form()->DPROBEN, Qt::LeftButton, 340);
    EXPECT_FALSE(form()->testImage->pixmap().isNull()); // the second trial's "TOP"
    press(form()->DPROBEN, Qt::RightButton, 500);
    press(form()->DPROBEN, Qt::RightButton, 250);
    // The third response ends the run, and the Thanks form takes over.
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    // the last trial's test picture is missing: its image is empty, not the memory picture
    EXPECT_TRUE(form()->testImage->pixmap().isNull());
    EXPECT_FALSE(form()->memImage->pixmap().isNull());

    // Each trial line also goes to the hub memo, and each one must split into exactly 18 fields.
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    QStringList rts, resp, answers, tests;
    for (const QString &l : lines) {
        analysis::Fields f;
        f.split(l);
        ASSERT_EQ(f.size(), 18) << l.toStdString();
        rts << f[14].toString();
        resp << f[12].toString();
        answers << f[17].toString();
        tests << f[16].toString();
        EXPECT_EQ(f[2].toString(), "12345678");
    }
    EXPECT_EQ(rts, (QStringList{"400", "500", "250"}));
    // A left press is logged as 1 and a right press as 2, while Yes is logged as 6 and No as 7.
    EXPECT_EQ(resp, (QStringList{"1", "2", "2"}));
    EXPECT_EQ(answers, (QStringList{"6", "7", "6"}));
    // The test name that holds commas is written in double quotes, so it still counts as one
    // field.
    EXPECT_EQ(tests, (QStringList{"TOP", "MEM", "\"GONE,with,commas\""}));
    EXPECT_EQ(dialogs.texts().filter("Please get the experimenter.").size(), 1);
    EXPECT_EQ(dialogs.texts().filter("Was this the same picture?").size(), 3);
    // EEG is set to 3, yet this task sends no marker.
    EXPECT_TRUE(labjack::simulatedU3().events().empty()); // no marker, whatever EEG says
}

TEST_F(PeltoTest, NoBreakBoxWhenBreakIsZeroAndAFailedLoadIsReported) {
    // This definition has no break column, and the test expects no experimenter box because of
    // that.
    addDefinition("PeltoB",
                  {{"trials", "A,B,1,1,2,0,C,D\nA,B,1,1,2,0,C,D\n"}, {"FixD", "10"}, {"PrimeD", "10"}});
    ASSERT_TRUE(launch("PeltoB", "Peltoform"));
    // The file has a .jpg name but holds plain text. Loading it must fail, show a single message
    // ending with the path, and store nothing.
    const QString notAPicture = home.file("notes.jpg");
    {
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    EXPECT_FALSE(form()->LoadFileToDB(notAPicture));
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.endsWith("\nwhile trying to load " + notAPicture))
        << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(openTable(QStringLiteral("Veskpic2"))->recordCount(), 0);

    dialogs.clear();
    click(form()->startb);
    // Two left presses at 300 ms each finish both trials, and no experimenter box appears between
    // them.
    press(form()->DPROBEN, Qt::LeftButton, 300);
    press(form()->DPROBEN, Qt::LeftButton, 300);
    EXPECT_EQ(trialLines().size(), 2);
    EXPECT_TRUE(dialogs.texts().filter("Please get the experimenter.").isEmpty());
}
