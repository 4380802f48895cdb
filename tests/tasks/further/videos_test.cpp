// The video memory survey: its list files, the protocol of a run with scripted
// answers, and the form run from the hub with the real player.
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "support/testhome.h"
#include "support/tracerecorder.h"
#include "tasks/further/videosform.h"
#include "tasks/further/videossurvey.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVideoSink>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Writes the text as UTF-8. If the file cannot be opened, the test fails and nothing is written.
void writeFile(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

// A missing or unreadable file gives an empty string.
QString readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Builds a path under the source tree's demo files.
QString demoVideo(const char *name) {
    return QString::fromUtf8(VESK_SOURCE_DIR) + QStringLiteral("/assets/demo/files/") + QLatin1String(name);
}

// Logs each presenter call with its virtual time. Only paths ending in broken.webm fail to play.
// ask() hands out the scripted answers in order and returns nullopt once they run out. write()
// gathers the protocol text and always succeeds.
struct Rec : test::TraceRecorder<videos::Presenter> {
    void showFileName(const QString &text) override { log("file", text); }
    bool play(const QString &path, QString &error) override {
        log("play", QFileInfo(path).fileName());
        if (path.endsWith("broken.webm")) {
            error = "cannot decode";
            return false;
        }
        return true;
    }
    std::optional<QString> ask(const QString &title, const QString &prompt, const QString &value) override {
        log("ask", title + "|" + prompt + "|" + value);
        if (answers.isEmpty()) return std::nullopt;
        return answers.takeFirst();
    }
    bool write(const QString &text) override {
        written += text;
        return true;
    }
    void showInstruction(const QString &text, bool visible) override { log("inst", visible ? text : "off"); }
    QStringList answers;
    QString written;
};

} // namespace

// As the cases show, the set counts from 0 in the settings but from 1 in the name, so set 2 gives
// SET3. Training 0 gives P, 1 gives N and 2 gives Neutral for both files. Phases 2 and T both use
// TOT2.txt and no question file. Default settings give no names at all.
TEST(VideoLists, NamesBySetTrainingAndPhase) {
    struct Case {
        int set, training;
        const char *phase, *videos, *questions;
    } cases[] = {{0, 0, "1", "SET1P.txt", "SET1PS.txt"},
                 {2, 1, "1", "SET3N.txt", "SET3NS.txt"},
                 {1, 2, "1", "Neutral.txt", "Neutral.txt"},
                 {1, 0, "2", "TOT2.txt", ""},
                 {1, 1, "T", "TOT2.txt", ""}};
    for (const Case &c : cases) {
        videos::Settings s;
        s.set = c.set, s.training = c.training, s.phase = c.phase;
        const auto n = videos::listNames(s);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->videos, c.videos);
        EXPECT_EQ(n->questions, c.questions);
    }
    videos::Settings none;
    EXPECT_FALSE(videos::listNames(none).has_value());
}

// The lookup ignores case, and a name that reaches up with ../ finds nothing. Reading strips the
// CR and drops the trailing blank line, which leaves two lines. A missing file gives an error that
// names it.
TEST(VideoLists, FilesAreFoundWithoutRegardToCase) {
    test::TempHome home;
    writeFile(home.file("set2p.TXT"), "a.webm\r\nB.WEBM\r\n\r\n");
    EXPECT_EQ(videos::findFile(home.path(), "SET2P.txt"), home.file("set2p.TXT"));
    EXPECT_EQ(videos::findFile(home.path(), "../set2p.TXT"), "");
    QStringList lines;
    QString error;
    ASSERT_TRUE(videos::readLines(home.path(), "SET2P.txt", lines, error));
    EXPECT_EQ(lines, (QStringList{"a.webm", "B.WEBM"}));
    EXPECT_FALSE(videos::readLines(home.path(), "TOT9.txt", lines, error));
    EXPECT_TRUE(error.contains("TOT9.txt")) << error.toStdString();
    for (const char *bad : {"../up", "a/b", "", "-x", "two words"})
        EXPECT_FALSE(videos::safeProtocolName(bad)) << bad;
    EXPECT_TRUE(videos::safeProtocolName("Anna01"));
}

TEST(VideoSurvey, WritesTheProtocolWithEachAnswerOnItsLine) {
    test::TempHome home;
    writeFile(home.file("q1.txt"), "Where was the cat?\nunused\n");
    writeFile(home.file("Q2.TXT"), "first\nWhat colour was the car?\n");
    for (const char *v : {"one.webm", "two.webm"})
        writeFile(home.file(v), "x");
    ScopedVirtualClock clock;
    Rec rec;
    rec.answers = {"garden", "red\nand blue"};
    videos::Settings s;
    s.name = "Anna", s.number = "42", s.phase = "1", s.set = 1, s.training = 0;
    s.itemIntervalMs = 1000, s.listIntervalMs = 15000;
    const videos::RunResult r =
        videos::run(rec, s, home.path(), {"one.webm", "two.webm"}, {"q1.txt", "q2.txt"}, "Bye");
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.played, 2);
    EXPECT_EQ(rec.written, "Filename: Anna.out  SID: 42  Order (1=encoding; 2:recog):  1  Set:  1\n"
                           "  Training:  0\n"
                           "-------------------category list for this subject ---------------------------- \n"
                           "one.webm\ntwo.webm\n \n \n"
                           "1,garden\n"
                           "2,red and blue\n"
                           " \n");
    // Each event becomes "time what=detail". The list shows a wait of 1000 before each video, and
    // after the last video the instruction stays up through the 15000 wait, so it ends at 2000 +
    // 15000 = 17000.
    QStringList got;
    for (const auto &e : rec.events)
        got << QStringLiteral("%1 %2=%3").arg(e.atMs).arg(e.what, e.detail);
    EXPECT_EQ(got, (QStringList{"0 file=one.webm", "0 wait=1000", "1000 play=one.webm",
                                "1000 ask=Where was the cat?|1|??", "1000 file=two.webm", "1000 wait=1000",
                                "2000 play=two.webm", "2000 ask=What colour was the car?|2|??",
                                "2000 inst=Bye", "2000 wait=15000", "17000 inst=off"}));
}

// With phase 2 and no question files, each ask uses the video's file name. The broken second video
// stops the run after one was played. The header still lists all three videos, and no closing
// instruction is shown.
TEST(VideoSurvey, TheTestPhaseAsksByTheVideosNameAndAFailedVideoStopsTheRun) {
    test::TempHome home;
    for (const char *v : {"one.webm", "broken.webm", "three.webm"})
        writeFile(home.file(v), "x");
    ScopedVirtualClock clock;
    Rec rec;
    rec.answers = {"yes"};
    videos::Settings s;
    s.phase = "2", s.set = 0, s.training = 0, s.itemIntervalMs = 0;
    const videos::RunResult r =
        videos::run(rec, s, home.path(), {"one.webm", "broken.webm", "three.webm"}, {}, "Bye");
    EXPECT_EQ(r.played, 1);
    EXPECT_EQ(r.error, "cannot decode");
    ASSERT_EQ(rec.only("ask").size(), 1u);
    EXPECT_EQ(rec.only("ask")[0].detail, "one.webm|1|??");
    EXPECT_TRUE(rec.written.endsWith("three.webm\n \n \n1,yes\n")) << rec.written.toStdString();
    EXPECT_TRUE(rec.only("inst").empty());
}

class VideosFormTest : public test::TaskTest {
  protected:
    TVideosform *vf() { return form<TVideosform>("Videosform"); }
    void SetUp() override {
        TaskTest::SetUp();
        writeFile(home.file("inst.txt"), "Watch each video.");
        writeFile(home.file("INST2.txt"), "That was all.");
        writeFile(home.file("set1p.txt"), "Clip1.webm\nclip2.WEBM\n");
        writeFile(home.file("SET1PS.TXT"), "qa.txt\nqb.txt\n");
        writeFile(home.file("qa.txt"), "What moved?\n");
        writeFile(home.file("qb.txt"), "-\nWhat was shown?\n");
        QFile::copy(demoVideo("clip1.webm"), home.file("clip1.webm"));
        QFile::copy(demoVideo("clip2.webm"), home.file("clip2.webm"));
        addDefinition("Videos", {{"inst", ""}});
    }
    // Picks the first set and training, loads the lists, which must give two videos, queues the
    // answers and runs.
    void runSurvey(const QStringList &answers) {
        vf()->setRG->setCurrentIndex(0);
        vf()->trainingRG->setCurrentIndex(0);
        click(vf()->loadB);
        ASSERT_EQ(vf()->VideoLB->count(), 2);
        for (const QString &a : answers)
            dialogs.push(ui::Answer::withText(a));
        click(vf()->runB);
    }
};

TEST_F(VideosFormTest, PlaysTheRealVideosAndAppendsTheProtocolOfEachRun) {
    // The program's own player on GStreamer, not the fixture's recorder.
    kit::MediaPlayer *recorder = kit::setMediaPlayer(nullptr);
    ASSERT_TRUE(launch("Videos", "Videosform"));
    int frames = 0;
    // Counts frames that reach the form's video sink.
    QObject::connect(vf()->sink, &QVideoSink::videoFrameChanged, vf(), [&frames] { ++frames; });
    // The two answers fill in the name and the number that Begin asks for.
    dialogs.push(ui::Answer::withText("Bo"));
    dialogs.push(ui::Answer::withText("7"));
    click(vf()->beginB);
    EXPECT_EQ(vf()->nameE->text(), "Bo");
    EXPECT_EQ(vf()->numberE->text(), "7");
    dialogs.clear();
    runSurvey({"a ball", "bars"});
    // Only the two question dialogs should appear during the run.
    ASSERT_EQ(dialogs.log().size(), 2u) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(dialogs.log()[0].title, "What moved?");
    EXPECT_EQ(dialogs.log()[1].title, "What was shown?");
    const QString header = "Filename: Bo.out  SID: 7  Order (1=encoding; 2:recog):  1  Set:  0\n"
                           "  Training:  0\n"
                           "-------------------category list for this subject ---------------------------- \n"
                           "Clip1.webm\nclip2.WEBM\n \n \n";
    // The first run writes one header and two answers to Bo.out.
    EXPECT_EQ(readFile(home.file("Bo.out")), header + "1,a ball\n2,bars\n \n");
    EXPECT_GT(frames, 0); // the videos were decoded and drawn
    dialogs.clear();
    runSurvey({"again", "twice"});
    // A second run appends to the same file rather than replacing it.
    EXPECT_EQ(readFile(home.file("Bo.out")),
              header + "1,a ball\n2,bars\n \n" + header + "1,again\n2,twice\n \n");
    vf()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    kit::setMediaPlayer(recorder);
}

// Closing without a finished run leads to the lessons form, not to the thanks form.
TEST_F(VideosFormTest, AnUnsafeNameWritesNoFileAndClosingBeforeARunReturnsToTheHub) {
    ASSERT_TRUE(launch("Videos", "Videosform"));
    vf()->nameE->setText("../escape");
    runSurvey({});
    ASSERT_FALSE(dialogs.log().empty());
    EXPECT_TRUE(dialogs.log().back().text.contains("cannot be used"))
        << dialogs.log().back().text.toStdString();
    // No protocol file appears in the home folder, and none appears above it.
    EXPECT_TRUE(QDir(home.path()).entryList({"*.out"}).isEmpty());
    EXPECT_FALSE(QFile::exists(home.file("../escape.out")));
    vf()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));
}
