// Letter imagery: shapes and grid geometry, the grid painted on pixels, the
// engine's timed trace, and the form run end to end from the hub's launch in
// virtual time, with word sounds stored through the media layout.
#include "app/rng.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/imageengine.h"
#include "tasks/further/imageform.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Filling with red first makes any pixel that paintGrid leaves untouched fail the white and black
// checks.
QImage render(const image::GridContent &content) {
    QImage img(image::kGridWidth, image::kGridHeight, QImage::Format_RGB32);
    img.fill(Qt::red); // anything left unpainted shows
    QPainter p(&img);
    image::paintGrid(p, content);
    return img;
}

// Pixels of the given colour inside the cell's 33 x 30 interior.
int countIn(const QImage &img, int column, int row, QRgb colour, QPoint offset = {}) {
    // Cells are 35 px wide and 32 tall, with their 2-px grid lines first. Column 1, row 1
    // therefore covers x 37 to 69 and y 34 to 63. offset moves the grid inside a larger grab.
    int n = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 33; ++x)
            n += img.pixel(offset + QPoint(35 * column + 2 + x, 32 * row + 2 + y)) == colour;
    return n;
}

// Opaque black and white as QImage::pixel returns them for an RGB32 image.
constexpr QRgb kBlack = 0xff000000, kWhite = 0xffffffff;

struct Rec : test::TraceRecorder<image::Presenter> {
    void showStar(bool on) override { log("star", on ? "on" : "off"); }
    void showCue(const QString &text) override { log("cue", text); }
    // Logs the shape, or "-" for none, and the x of the cross's first diagonal, or -1 without a
    // cross. A cross on cell 6 logs 35.
    void showTestGrid(bool on, const image::GridContent &c) override {
        log("grid", on ? QString("%1/%2")
                             .arg(c.shape.isNull() ? QString("-") : QString(c.shape))
                             .arg(c.cross ? c.cross->first().x1() : -1)
                       : "off");
    }
    // Only "known" plays, so every other word takes the path where the sound is missing.
    bool playWord(const QString &word) override {
        log("play", word);
        return word == "known";
    }
    QStringList texts() const {
        QStringList out;
        for (const auto &e : events)
            out << e.what + "=" + e.detail;
        return out;
    }
};

// FixD 100 and PrimeD 300 are the durations the engine trace checks. whatisit sets both the
// definition option and the spec it is checked against.
kit::Checked checked(const QString &trials, const QString &whatisit = "0", const QString &randomize = "0") {
    return kit::check(kit::TaskDefinition("IMAGELET", {{"trials", trials},
                                                       {"randomize", randomize},
                                                       {"FixD", "100"},
                                                       {"PrimeD", "300"},
                                                       {"whatisit", whatisit}}),
                      image::spec(whatisit.toInt()));
}

} // namespace

TEST(ImageShapes, CrossOnShapeFollowsTheGridOfEachCharacter) {
    struct Case {
        char c;
        int cell;
        bool on;
    } cases[] = {
        {'A', 6, false}, // row 2, column 2: inside the A
        {'A', 9, true},  // row 3, column 1
        {'a', 9, true},  // either case
        {'A', 20, true},  {'T', 4, false},  {'T', 18, true}, {'J', 13, true},
        {'J', 14, false}, {'G', 11, true},  {'1', 1, true},  {'1', 4, false},
        {'7', 20, true},  {'4', 17, false}, {'Q', 1, false}, // no shape
        {'A', 0, false},  {'A', 21, false},
    };
    // Cells are numbered 1 to 20 row by row across four columns. crossOnShape is true when that
    // cell is filled in the character's shape, in either case. It is false for a character without
    // a shape or a cell outside 1 to 20. Cell 6, the hole of the A, gives false.
    for (const Case &k : cases)
        EXPECT_EQ(image::crossOnShape(QLatin1Char(k.c), k.cell), k.on) << k.c << " " << k.cell;
    // Every character of kDigits and of kLetters has a shape.
    for (const char *set : {image::kDigits, image::kLetters})
        for (const char *c = set; *c; ++c)
            EXPECT_TRUE(image::shapeOf(QLatin1Char(*c)).has_value()) << *c;
}

TEST(ImageShapes, CellsAndTheCrossFollowTheGridGeometry) {
    // cellRect(column, row) spans from the cell's own grid line to the next one, so column 3, row
    // 4 is x 105 to 140 and y 128 to 160.
    EXPECT_EQ(image::cellRect(0, 0), QRect(QPoint(0, 0), QPoint(35, 32)));
    EXPECT_EQ(image::cellRect(3, 4), QRect(QPoint(105, 128), QPoint(140, 160)));
    image::Cross cross;
    EXPECT_FALSE(cross.set());
    // Cell 6 is column 1, row 1 counted from 0, so its diagonals run corner to corner between (35,
    // 32) and (70, 64).
    cross.put(6);
    EXPECT_EQ(cross.first(), QLine(35, 32, 70, 64));
    EXPECT_EQ(cross.second(), QLine(35, 64, 70, 32));
    cross.put(0); // outside 1 ... 20: the previous cross stays
    cross.put(21);
    EXPECT_EQ(cross.first(), QLine(35, 32, 70, 64));
    // Cell 20 is the last cell, at column 3, row 4.
    cross.put(20);
    EXPECT_EQ(cross.first(), QLine(105, 128, 140, 160));
}

TEST(ImageShapes, PaintedGridHasItsLinesShapeAndCross) {
    const QImage empty = render({});
    // Two-pixel lines at 35 c and 32 r, cells between them, the outer edge closed.
    for (int x : {34, 37, 139})
        EXPECT_EQ(empty.pixel(x, 100), kWhite) << x;
    // Black covers the line pairs at x 0 to 1, at 35 to 36, and at the closing edge 140 to 141,
    // which is 4 × 35. The pixels just beside them are white.
    for (int x : {0, 1, 35, 36, 140, 141})
        EXPECT_EQ(empty.pixel(x, 100), kBlack) << x;
    for (int y : {63, 66})
        EXPECT_EQ(empty.pixel(20, y), kWhite) << y;
    // The rows follow the same pattern, with lines at y 64 to 65 and the bottom edge at 160 to
    // 161, which is 5 × 32.
    for (int y : {64, 65, 160, 161})
        EXPECT_EQ(empty.pixel(20, y), kBlack) << y;

    image::GridContent a{QLatin1Char('A'), Qt::black, std::nullopt};
    const QImage letter = render(a);
    const auto shape = *image::shapeOf(QLatin1Char('A'));
    // A filled cell is black over its whole 33 × 30 interior, 990 pixels, and an unfilled cell has
    // none.
    for (int r = 0; r < image::kRows; ++r)
        for (int c = 0; c < image::kColumns; ++c)
            EXPECT_EQ(countIn(letter, c, r, kBlack), image::filled(shape, c, r) ? 33 * 30 : 0)
                << c << "," << r;

    image::Cross cross;
    cross.put(6);
    // kFaint fills the shape's cells. Cell 6, the hole of the A, has no faint pixels and carries
    // the black cross instead.
    const QImage faint = render({QLatin1Char('A'), QColor::fromRgb(image::kFaint), cross});
    EXPECT_EQ(countIn(faint, 0, 0, image::kFaint), 33 * 30); // the faint A
    EXPECT_EQ(countIn(faint, 1, 1, image::kFaint), 0);
    const int crossPixels = countIn(faint, 1, 1, kBlack);
    EXPECT_GT(crossPixels, 50); // two diagonals through the 33 x 30 cell
    EXPECT_LT(crossPixels, 80);
    EXPECT_EQ(countIn(faint, 2, 2, kBlack), 0); // no other cell crossed
}

TEST(ImageEngine, RunsGridTrialsWithTheFirstTrialsTimingAndTheFloorOnEveryTrial) {
    ScopedVirtualClock clock;
    pinSeed(2);
    Rec rec;
    image::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // In these perception trials field 6 is the crossed cell. Fields 8 and 9 are the grid time and
    // the cue time, 400 and 250 in the first line.
    engine.start(checked("0,x,x,A,q,6,z,400,250\n1,x,x,T,q,99,z,500,200"), image::TaskType::Perception);
    // The first trial waits 100 and shows the star for PrimeD 300, then waits 300 more. Next come
    // the cue for 250, a blank for 250 and the grid for 400, 1600 ms in all.
    EXPECT_EQ(rec.texts(),
              (QStringList{"wait=100", "star=on", "wait=300", "star=off", "wait=300", "cue=A", "wait=250",
                           "cue=", "wait=250", "grid=A/35", "wait=400", "grid=off"}));
    EXPECT_DOUBLE_EQ(rec.nowMs(), 1600.0);
    // A response under 20 ms after the grid is refused, and the 619 ms reached afterwards becomes
    // the recorded time.
    clock->advanceMs(19);
    EXPECT_FALSE(engine.respond(kit::MouseButton::Left));
    clock->advanceMs(600);
    EXPECT_TRUE(engine.respond(kit::MouseButton::Left));
    // Later trials: FixD throughout; cell 99 keeps the previous cross.
    EXPECT_EQ(rec.texts().mid(12), (QStringList{"cue=", "line=" + rec.lines.value(0), "wait=100", "star=on",
                                                "wait=100", "star=off", "wait=100", "cue=T", "wait=200",
                                                "cue=", "wait=200", "grid=T/35", "wait=500", "grid=off"}));
    clock->advanceMs(5); // the last trial keeps the floor too
    EXPECT_FALSE(engine.respond(kit::MouseButton::Middle));
    clock->advanceMs(300);
    // The press refused at 5 ms does not restart the count, so the recorded time is 305.
    EXPECT_TRUE(engine.respond(kit::MouseButton::Middle));
    ASSERT_EQ(rec.lines.size(), 2);
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_FALSE(engine.running());
    const QStringList a = rec.lines[0].split(','), b = rec.lines[1].split(',');
    // The line starts with the trial and list-line numbers and three engine strings. a[5] is not
    // compared, a[6] is "15.56", and the nine trial fields follow.
    EXPECT_EQ(a.mid(0, 5), (QStringList{"1", "1", "12", "ABC", "3"}));
    EXPECT_EQ(a[6], "15.56");
    EXPECT_EQ(a.mid(7, 9).join(','), "0,x,x,A,q,6,z,400,250");
    // Left is recorded as 1 and Middle as 0, each followed by its time.
    EXPECT_EQ(a.mid(16), (QStringList{"1", "619", "1"}));
    EXPECT_EQ(b.mid(16), (QStringList{"0", "305", "1"}));
    unpinSeed();
}

TEST(ImageEngine, WordTrialsShowOrPlayTheWord) {
    ScopedVirtualClock clock;
    Rec rec;
    image::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // whatisit 1 gives word trials. A second field of 1 plays the word's sound and 0 shows the
    // word as a cue. A word whose sound fails to play is shown as "No such word".
    engine.start(checked("0,1,known\n0,1,unknown\n0,0,table", "1"), image::TaskType::None);
    clock->advanceMs(100);
    engine.respond(kit::MouseButton::Right);
    clock->advanceMs(100);
    engine.respond(kit::MouseButton::Left);
    QStringList shown;
    for (const auto &e : rec.events)
        if (e.what == "play" || (e.what == "cue" && !e.detail.isEmpty())) shown << e.what + "=" + e.detail;
    EXPECT_EQ(shown, (QStringList{"play=known", "play=unknown", "cue=No such word", "cue=table"}));
    // Right is recorded as 2 with time 100, and a word trial ends its line with -1.
    EXPECT_TRUE(rec.lines.value(0).endsWith(",2,100,-1")) << rec.lines.value(0).toStdString();
}

class ImageFormTest : public test::TaskTest {
  protected:
    TImageform *form() { return TaskTest::form<TImageform>("Imageform"); }
    // Every image definition gets FixD 100, PrimeD 200 and the same instructions; only the list,
    // whatisit and randomize vary.
    void addImage(const QString &name, const QString &trials, const QString &whatisit = "0",
                  const QString &randomize = "0") {
        addDefinition(name, {{"trials", trials},
                             {"randomize", randomize},
                             {"FixD", "100"},
                             {"PrimeD", "200"},
                             {"whatisit", whatisit},
                             {"inst", "Study the shapes."}});
    }
    // Mouse press and release on the response button.
    void answer(Qt::MouseButton b, double afterMs) { press(form()->YesNoB, b, afterMs); }
    int visibleGrids() {
        int n = 0;
        for (auto *g : form()->StudyGrids)
            n += g->isVisible();
        return n;
    }
};

TEST_F(ImageFormTest, RunsALetterPerceptionRunWithItsGridOnScreen) {
    // Seed 9 fixes the random trial order, which order() reports once the run has started.
    pinSeed(9);
    const QStringList trials = {"0,x,x,A,q,9,z,400,250", "1,x,x,E,q,6,z,400,250", "2,x,x,t,q,2,z,400,250"};
    addImage("IMAGELET", trials.join("\r\n") + "\r\n", "0", "1");
    ASSERT_TRUE(launch("IMAGELET", "Imageform"));
    ASSERT_EQ(visibleForm(), form());
    // whatisit 0 on this definition shows only the letters start button.
    EXPECT_TRUE(form()->StartLetB->isVisible());
    EXPECT_FALSE(form()->StartNumB->isVisible());
    EXPECT_FALSE(form()->StartWrdB->isVisible());
    EXPECT_EQ(form()->instMemo->toPlainText(), "Study the shapes.");

    click(form()->StartLetB);
    // The study phase shows 16 letter grids. The last is labelled lower-case "y" but holds the
    // shape Y.
    EXPECT_EQ(visibleGrids(), 16);
    EXPECT_EQ(form()->StudyLabels[15]->text(), "y");
    EXPECT_EQ(form()->StudyGrids[15]->content().shape, QLatin1Char('Y'));
    EXPECT_TRUE(form()->TaskTypeRG->isVisible());
    EXPECT_TRUE(form()->ContinueB->isVisible());
    form()->TaskTypeRG->setItemIndex(1); // "Perception"

    // The test grid as drawn at the start of its wait: the faint shape and the cross.
    std::vector<QImage> grids;
    // At the start of each wait the visible test grid is cut from the form's grab, so each trial's
    // grid is checked as it was drawn.
    kit::TaskForm::waitObserver() = [&](kit::TaskForm &f, int) {
        auto *tf = static_cast<TImageform &>(f).TestGrid;
        if (tf->isVisible()) grids.push_back(f.grab().toImage().copy(tf->geometry()));
    };
    click(form()->ContinueB);
    EXPECT_EQ(visibleGrids(), 0);
    EXPECT_TRUE(form()->YesNoB->isVisible());
    const std::vector<int16_t> order = form()->engine()->order();
    // Left after 700 ms, then Right after 5 ms, which is refused, then Right after 400 more. The
    // recorded time is 405, counted from the grid.
    answer(Qt::LeftButton, 700);
    answer(Qt::RightButton, 5); // under the floor: ignored
    answer(Qt::RightButton, 400);
    // Middle after 350 ms is recorded as code 0.
    answer(Qt::MiddleButton, 350);
    kit::TaskForm::waitObserver() = nullptr;

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_TRUE(form()->StartLetB->isVisibleTo(form())); // only the button that launched the run
    EXPECT_FALSE(form()->StartNumB->isVisibleTo(form()));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    const QStringList codes = {"1", "2", "0"}, rts = {"700", "405", "350"};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(',');
        // order maps trial i to its 0-based list line, which the line logs 1-based in its second
        // field.
        const int listLine = order[size_t(i)];
        EXPECT_EQ(f.mid(0, 5), (QStringList{QString::number(i + 1), QString::number(listLine + 1), "12345678",
                                            "ABC", "1"}));
        EXPECT_EQ(f.mid(7, 9).join(','), trials[listLine]);
        EXPECT_EQ(f.mid(16), (QStringList{codes[i], rts[i], "1"}));
    }

    ASSERT_EQ(grids.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QImage &g = grids[size_t(i)];
        const QStringList f = trials[order[size_t(i)]].split(',');
        const auto shape = *image::shapeOf(f[3][0]);
        const int cross = f[5].toInt();
        // In each grabbed grid the crossed cell holds the black diagonals. Every other cell is
        // faint exactly where the shape is filled and has no black.
        for (int n = 1; n <= image::kCells; ++n) {
            const int c = image::cellColumn(n), r = image::cellRow(n);
            const int faint = countIn(g, c, r, image::kFaint), black = countIn(g, c, r, kBlack);
            if (n == cross) {
                EXPECT_GT(black, 50) << i << " cell " << n;
            } else {
                EXPECT_EQ(faint, image::filled(shape, c, r) ? 33 * 30 : 0) << i << " cell " << n;
                EXPECT_EQ(black, 0) << i << " cell " << n;
            }
        }
    }
    unpinSeed();
}

TEST_F(ImageFormTest, HubReadyButtonOfItsProgrammeShowsTheSecondStartButton) {
    // The hub finds "IMAGELETW" for "IMAGELET" by its prefix; on its own, its `whatisit` 1 would
    // show the words button: the programme's option decides.
    addImage("IMAGELETW", "0,x,x,A,q,9,z,400,250\r\n", "1", "1");
    test::Participant p;
    p.programme = 8001;
    signIn(p);
    lessons->show();
    // ReadyBClick launches the programme's next task. The programme sets secondStartButton, which
    // brings up the letters button although whatisit is 1.
    lessons->ReadyBClick();
    ASSERT_EQ(visibleForm(), form());
    EXPECT_TRUE(hub::lastLaunch().options.secondStartButton);
    EXPECT_TRUE(form()->StartLetB->isVisible());
    EXPECT_FALSE(form()->StartNumB->isVisible());
    EXPECT_FALSE(form()->StartWrdB->isVisible());
}

TEST_F(ImageFormTest, NumbersRunOneTrialWithTheTaskTypeUntouched) {
    addImage("IMAGENUM", "0,x,x,7,q,4,z,300,200");
    ASSERT_TRUE(launch("IMAGENUM", "Imageform"));
    form()->TaskTypeRG->setItemIndex(-1); // none chosen (the form keeps a choice between runs)
    ASSERT_TRUE(form()->StartNumB->isVisible());
    EXPECT_FALSE(form()->StartLetB->isVisible());
    click(form()->StartNumB);
    // A number run studies four digits, 1, 3, 4 and 7, one grid each.
    EXPECT_EQ(visibleGrids(), 4);
    QStringList labels;
    for (int i = 0; i < 4; ++i)
        labels << form()->StudyLabels[size_t(i)]->text();
    EXPECT_EQ(labels, (QStringList{"1", "3", "4", "7"}));
    int greyGrids = 0;
    // Counts faint pixels in the top-left cell of every visible test grid.
    kit::TaskForm::waitObserver() = [&](kit::TaskForm &f, int) {
        auto *tf = static_cast<TImageform &>(f).TestGrid;
        if (tf->isVisible())
            greyGrids += countIn(f.grab().toImage().copy(tf->geometry()), 0, 0, image::kFaint);
    };
    click(form()->ContinueB);
    kit::TaskForm::waitObserver() = nullptr;
    EXPECT_EQ(greyGrids, 0);    // imagery: no faint shape
    answer(Qt::LeftButton, 10); // the only trial is the last: still under the floor
    EXPECT_EQ(trialLines().size(), 0);
    // The press at 10 ms was refused, so the time is 10 + 500 = 510.
    answer(Qt::LeftButton, 500);
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].split(',').mid(0, 2), (QStringList{"1", "1"})); // randomize 0: list order
    EXPECT_TRUE(lines[0].endsWith(",1,510,-1")) << lines[0].toStdString();
    // After the run only the numbers start button remains set to show.
    EXPECT_TRUE(form()->StartNumB->isVisibleTo(form()));
    EXPECT_FALSE(form()->StartLetB->isVisibleTo(form()));
}

TEST_F(ImageFormTest, SoundsLoadedOnTheMediaPagePlayInWordTrials) {
    addDefinition("DPPRAC", {{"inst", "x"}});
    addImage("IMAGEWRD1", "0,1,apple\n0,1,pear\n0,0,plum", "1");

    // The media layout: a failed load names the file, a good one adds a row that plays.
    lessons->show();
    // A launch with mediaEditing opens the form on its media panel instead of the instructions.
    hub::LaunchRequest r;
    r.definition = "DPPRAC";
    r.form = "Imageform";
    r.mediaEditing = true;
    ASSERT_TRUE(hub::launchByName(r, lessons));
    ASSERT_TRUE(form()->MediaPanel->isVisible());
    EXPECT_FALSE(form()->instMemo->isVisible());
    // The file dialog's answer is queued before the click. Loading a file that does not exist
    // shows a message naming it.
    dialogs.push(ui::Answer::withText(home.file("missing.wav")));
    click(form()->LoadB);
    ASSERT_FALSE(dialogs.log().empty());
    EXPECT_TRUE(dialogs.log().back().text.contains("\rwhile trying to load " + home.file("missing.wav")))
        << dialogs.log().back().text.toStdString();
    QFile wav(home.file("apple.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // Any bytes will do: the test then checks that playing hands over exactly what was stored.
    wav.write("RIFF-apple");
    wav.close();
    dialogs.push(ui::Answer::withText(home.file("apple.wav")));
    click(form()->LoadB);
    db::Dataset *mediaTable = TImageform::mediaTable();
    // A good load adds one media row with the file's name and type 1.
    ASSERT_EQ(mediaTable->recordCount(), 1);
    EXPECT_EQ(mediaTable->fieldByName("filename").asString(), "apple.wav");
    EXPECT_EQ(mediaTable->fieldByName("type").asInteger(), 1);
    click(form()->PlayB);
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, QByteArray("RIFF-apple"));
    // The experimenter names the sound's word in the grid.
    mediaTable->edit();
    mediaTable->fieldByName("word").setString("apple");
    ASSERT_TRUE(mediaTable->post());
    form()->close();

    ASSERT_TRUE(launch("IMAGEWRD1", "Imageform"));
    ASSERT_TRUE(form()->StartWrdB->isVisible());
    click(form()->StartWrdB);
    EXPECT_TRUE(form()->ReadyL->isVisible());
    click(form()->ContinueB);
    // The first trial's sound plays in background mode right after Continue.
    ASSERT_EQ(media.played.size(), 2u); // "apple" plays without waiting
    EXPECT_EQ(media.played[1].bytes, QByteArray("RIFF-apple"));
    EXPECT_EQ(media.played[1].mode, kit::PlayMode::Background);
    answer(Qt::LeftButton, 300);
    // "pear" is marked to play but has no stored sound, so its cue reads "No such word".
    EXPECT_EQ(form()->CueL->text(), "No such word"); // "pear" has no sound
    EXPECT_TRUE(form()->CueL->isVisible());
    answer(Qt::RightButton, 300);
    EXPECT_EQ(form()->CueL->text(), "plum");
    answer(Qt::LeftButton, 300);
    EXPECT_EQ(trialLines().size(), 3);
    // "plum", marked 0, is shown and not played, so the play count stays at 2.
    EXPECT_EQ(media.played.size(), 2u);
}

TEST_F(ImageFormTest, ABadTrialLineStartsNothing) {
    // The sixth field of the second list line is not a number. The check runs on Continue, starts
    // nothing and leaves Continue on screen.
    addImage("IMAGELET", "0,x,x,A,q,9,z,400,250\n0,x,x,A,q,nine,z,400,250");
    ASSERT_TRUE(launch("IMAGELET", "Imageform"));
    click(form()->StartLetB);
    click(form()->ContinueB);
    ASSERT_EQ(dialogs.log().size(), 1u) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.log()[0].text.contains("line 2, field 6")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->ContinueB->isVisible());
}
