/*
 * Exercises the demo study builder, db::createDemoStudy, both directly and through the program's
 * --create-demo option. The first test builds from the shipped assets and reads back definitions,
 * trial lists, pictures, the demo participant and a lesson through the shared DBform tables. The
 * other tests write small source trees into the test home, with one fault per case, and expect a
 * refusal whose message names the file, line or column, with no main study file left behind. Each
 * case clears and rewrites its sources and builds into its own folder, so the result of one case
 * cannot leak into the next.
 */
#include "data/demostudy.h"

#include "app/forms.h"
#include "curriculum/definitionspecs.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/picturestore.h"
#include "data/study.h"
#include "studyfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

using namespace vesk;
using vesk::test::HomeTest;
using vesk::test::StudyForm;

namespace {

// The path is joined to the compile-time VESK_SOURCE_DIR literal, so it points at the checked-in
// assets, not at anything in the test home.
QString demoSources() {
    return QStringLiteral(VESK_SOURCE_DIR "/assets/demo");
}

// Creates missing parent folders first and truncates, so a case can replace a file written earlier
// in the same loop. The ASSERT ends only this helper, so the calling test goes on.
void write(const QString &path, const QString &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

TEST_F(HomeTest, DemoStudyOpensWithItsDefinitionsLessonsPicturesAndParticipant) {
    QString error;
    // Builds into the fixture's home folder; on failure the builder's own message is printed.
    ASSERT_TRUE(db::createDemoStudy(home.path(), demoSources(), &error)) << error.toStdString();
    StudyForm f;

    // Each definition is found by its own name and every numeric column converts.
    struct Case {
        const char *name;
        int whatexp, lines, fields;
    };
    // Columns are name, expected whatexp value, trial line count and fields per trial line;
    // GENANSCA's 240 lines are relied on again by the last test.
    const Case cases[] = {{"GENANSCA", 3, 240, 7}, {"POSA", 1, 60, 7},      {"ANT", 2, 60, 9},
                          {"FLANKER", 4, 40, 9},   {"FLANKFMRI", 4, 40, 9}, {"dotp", 0, 40, 7}};
    for (const Case &c : cases) {
        ASSERT_TRUE(findDefinition(c.name)) << c.name;
        // Default-constructed, it reads whichever definition findDefinition last moved to, here
        // the one just found.
        const Definition d;
        EXPECT_EQ(d.name(), c.name);
        EXPECT_EQ(d.integer("whatexp"), c.whatexp) << c.name;
        const auto trials = d.trials();
        EXPECT_EQ(static_cast<int>(trials.size()), c.lines) << c.name;
        for (const TrialLine &t : trials) {
            ASSERT_EQ(t.fields.size(), c.fields) << c.name << " line " << t.lineNumber;
        }
        // Only Integer and Float columns are tried, so a text column never has to convert to a
        // number.
        for (const db::Column &col : definitions().columns())
            if (col.type == db::ColumnType::Integer || col.type == db::ColumnType::Float) {
                EXPECT_NO_THROW(d.decimal(col.name)) << c.name << " " << col.name.toStdString();
            }
    }
    ASSERT_TRUE(findDefinition("FLANKFMRI"));
    // Reads FLANKFMRI, the row found just above.
    EXPECT_EQ(Definition().integer("EEG"), 1);

    // The game list: trial codes without points-free cues, no probe at a negative word,
    // the probe always at a positive one.
    ASSERT_TRUE(findDefinition("GENANSCA"));
    for (const TrialLine &t : Definition().trials()) {
        // Field 2 is taken as the valence and field 4 as the code; only codes 1, 2, 4 and 5 are
        // allowed, valence 2 needs code 4 or 5, and valence 1 needs 1 or 2.
        const int valence = trialInteger("GENANSCA", t, 2), code = trialInteger("GENANSCA", t, 4);
        EXPECT_TRUE(code == 1 || code == 2 || code == 4 || code == 5) << t.lineNumber;
        if (valence == 2) {
            EXPECT_GE(code, 4) << t.lineNumber;
        }
        if (valence == 1) {
            EXPECT_LE(code, 3) << t.lineNumber;
        }
    }

    // Every picture the dot probe names is stored.
    ASSERT_TRUE(findDefinition("dotp"));
    // Both picture names on each dot-probe line, fields 0 and 1, must resolve to a stored picture.
    for (const TrialLine &t : Definition().trials())
        for (int i : {0, 1})
            EXPECT_FALSE(f.form().pictureByName(t.field(i)).isNull()) << t.field(i).toStdString();
    // The name IN is also looked up, apart from the trial lists.
    EXPECT_FALSE(f.form().pictureByName("IN").isNull());

    // The demo participant signs in with demo/demo and has a study order.
    db::Dataset &regs = *DBform->ABSTable7;
    ASSERT_TRUE(regs.open());
    ASSERT_TRUE(regs.locate("username", "demo"));
    EXPECT_TRUE(db::verifyPassword(regs.fieldByName("password").asString(), "demo"));
    // Checked together with verifyPassword, this shows the stored value is a hash that still
    // matches demo, not the plain word.
    EXPECT_NE(regs.fieldByName("password").asString(), "demo");
    EXPECT_EQ(regs.fieldByName("studyord1").asInteger(), 3003);
    EXPECT_EQ(regs.fieldByName("studyord2").asInteger(), 3000);
    EXPECT_EQ(regs.fieldByName("t1").asInteger(), 1);
    EXPECT_EQ(regs.fieldByName("t2").asInteger(), 0);
    EXPECT_GE(regs.recNo(), 3); // after the two reserved staff rows

    db::Dataset &lessons = *DBform->ABSTable4;
    ASSERT_TRUE(lessons.open());
    // The lesson row with sid 30030 must exist and carry the ready prompt in its info text.
    ASSERT_TRUE(lessons.locate("sid", 30030));
    EXPECT_TRUE(lessons.fieldByName("info").asString().contains("Click when Ready"));
}

TEST_F(HomeTest, DemoBuilderRefusesBadSourcesAndLeavesNothingBehind) {
    const QString src = home.file("src");
    // A valid definition whose trial list comes from the file good.csv next to it; every case
    // keeps it in a.def, and the "twice the same name" case relies on that.
    const QString good = "name = GOOD\nisi = 500\ntrials = @good.csv\n";
    struct Case {
        const char *what, *file, *text, *expected;
    };
    // Each case gives a label, the file to overwrite, its faulty text and a piece of the expected
    // message; the piece is matched as a substring, so it may hold the line number, the file name
    // or both.
    const Case cases[] = {
        {"unknown column", "definitions/b.def", "name = B\nspeed = 3\n",
         "b.def, line 2: the table \"EXP\" has no column \"speed\""},
        {"not a number", "definitions/b.def", "name = B\n\nisi = fast\n",
         "line 3: column \"isi\": \"fast\" is not a number"},
        {"not a whole number", "definitions/b.def", "name = B\nEEG = 1.5\n",
         "column \"EEG\": \"1.5\" is not a whole number"},
        {"not finite", "definitions/b.def", "name = B\nwinaccu = nan\n", "\"nan\" is not a finite number"},
        {"infinite", "definitions/b.def", "name = B\nisi = inf\n", "\"inf\" is not a finite number"},
        {"whole number too large", "definitions/b.def", "name = B\nEEG = 2147483648\n",
         "\"2147483648\" is not a whole number from -2147483648 to 2147483647"},
        {"name too long", "definitions/b.def", "name = ABCDEFGHIJK\n", "longer than 10 characters"},
        {"twice the same name", "definitions/b.def", "name = GOOD\n", "\"name\" GOOD is given twice"},
        {"no name", "definitions/b.def", "isi = 3\n", "the record has no \"name\""},
        {"open memo", "definitions/b.def", "name = B\ninst = <<END\nhello\n",
         "line 2: no closing line \"END\""},
        {"missing list file", "definitions/b.def", "name = B\ntrials = @nothere.csv\n", "nothere.csv"},
        {"not a key", "lessons.txt", "[x]\nsid 10\n", "lessons.txt, line 2: expected \"column = value\""},
        {"participant without password", "participants.txt", "[p]\nusername = p\nsid = 1\nsida = ABC\n",
         "no \"password\""},
        {"face without mood", "pictures.txt", "[f]\nfname = F1\nkind = face\n", "mood must be"},
        {"picture as text", "lessons.txt", "[x]\nsid = 1\ninfob = abc\n", "pictures cannot be given as text"},
    };
    for (const Case &c : cases) {
        // Starts each case from an empty source folder, so no faulty file from an earlier case
        // stays behind.
        QDir(src).removeRecursively();
        write(src + "/defaults.def", "randomize = 1\n");
        write(src + "/definitions/a.def", good);
        write(src + "/definitions/good.csv", "1,a\n2,b\n");
        for (const char *f : {"lessons.txt", "participants.txt", "pictures.txt"})
            write(src + "/" + f, "");
        // Written last, so it replaces one of the valid files just written with this case's faulty
        // text.
        write(src + "/" + c.file, c.text);
        // Each case gets its own target folder, so a study left by one case cannot satisfy or
        // block another.
        const QString dir = home.file(QStringLiteral("study-") + c.what);
        QString error;
        EXPECT_FALSE(db::createDemoStudy(dir, src, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << c.what << ": " << error.toStdString();
        // A refused build must leave no main study file in the target folder.
        EXPECT_FALSE(QFile::exists(dir + "/" + db::kMainFile)) << c.what;
    }

    // The same minimal sources without a fault build, and a second build into the
    // same folder is refused without touching the first.
    QDir(src).removeRecursively();
    write(src + "/defaults.def", "randomize = 1\n");
    write(src + "/definitions/a.def", good);
    write(src + "/definitions/good.csv", "1,a\n2,b\n");
    for (const char *f : {"lessons.txt", "participants.txt", "pictures.txt"})
        write(src + "/" + f, "");
    const QString dir = home.file("study-ok");
    QString error;
    ASSERT_TRUE(db::createDemoStudy(dir, src, &error)) << error.toStdString();
    // A second build into a folder that already holds a study must fail, and its message must say
    // the study is never overwritten.
    EXPECT_FALSE(db::createDemoStudy(dir, src, &error));
    EXPECT_TRUE(error.contains("never overwritten")) << error.toStdString();
    // The study built first must still be there after the refused second build.
    EXPECT_TRUE(QFile::exists(dir + "/" + db::kMainFile));
}

TEST_F(HomeTest, CreateDemoOptionBuildsTheStudyFromTheCommandLine) {
    QProcess help;
    // Runs the built program itself and waits up to 30 seconds for --help to finish listing the
    // --create-demo option.
    help.start(test::builtProgram("vesk"), {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_TRUE(help.readAllStandardOutput().contains("--create-demo"));

    const QString dir = home.file("demo-home");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads its demo sources from this variable, so it uses the checked-in assets.
    env.insert("VESK_DEMO_SOURCES", demoSources());
    // The builder is a console command: it runs without any display.
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(v);
    p.setProcessEnvironment(env);
    // A first build into an empty folder must exit with 0 and leave the main study file.
    p.start(test::builtProgram("vesk"), {"--create-demo", dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(dir + "/" + db::kMainFile));
    // A second run refuses and says why.
    p.start(test::builtProgram("vesk"), {"--create-demo", dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Exit code 1 marks the refusal, and the reason goes to standard error.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("never overwritten"));
}

// A definition whose trial list its task cannot run is refused when the study is
// made, by the task's own rules: definition, line and field named.
TEST_F(HomeTest, DemoBuilderChecksEachDefinitionByTheRulesOfItsTask) {
    const QString src = home.file("src");
    // Wraps hub::definitionProblem as the checker given to createDemoStudy; the earlier test
    // passes none, so these trial lists are checked only here.
    const auto checkDefinition = [](const QString &name, const QHash<QString, QString> &columns) {
        return hub::definitionProblem(name, columns);
    };
    struct Case {
        const char *what, *definition, *expected; // expected: "" builds
    };
    // In the first case the second trial line has five comma fields, so the error points at the
    // missing field 6.
    const Case cases[] = {
        {"game line with text for numbers",
         "name = GENANSCA\nwhatexp = 3\ntrials = <<END\n1,a,1,1,1,1\n"
         "17,oops,notanumber,,\nEND\n",
         "line 2, field 6"}, // five fields where six are needed
        {"flanker code out of range", "name = FLANKER\nwhatexp = 4\ntrials = <<END\n1,a,b,c,9\nEND\n",
         "line 1, field 5"},
        {"game list left to the participant", "name = GENANSCA\nwhatexp = 3\n", ""},
        {"sound game lines", "name = GENANSCA\nwhatexp = 3\ntrials = <<END\n1,a,1,1,1,1\nEND\n", ""},
        {"definition no form runs", "name = NOFORM\ntrials = <<END\nanything,at,all\nEND\n", ""},
    };
    for (const Case &c : cases) {
        QDir(src).removeRecursively();
        write(src + "/defaults.def", "randomize = 1\n");
        write(src + "/definitions/a.def", c.definition);
        for (const char *f : {"lessons.txt", "participants.txt", "pictures.txt"})
            write(src + "/" + f, "");
        const QString dir = home.file(QStringLiteral("study-") + c.what);
        QString error;
        const bool built = db::createDemoStudy(dir, src, &error, checkDefinition);
        // An empty expected text means the sources are sound and the build must succeed.
        if (QLatin1String(c.expected).isEmpty()) {
            EXPECT_TRUE(built) << c.what << ": " << error.toStdString();
            continue;
        }
        EXPECT_FALSE(built) << c.what;
        // Takes the value after " = " on the first source line; for "name = GENANSCA" that gives
        // GENANSCA.
        const QString name = QString::fromLatin1(c.definition).section('\n', 0, 0).section(" = ", 1);
        // The message has to name the file, the definition and the line and field, all three.
        for (const QString &part : {QStringLiteral("a.def"), name, QString::fromLatin1(c.expected)})
            EXPECT_TRUE(error.contains(part)) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(QFile::exists(dir + "/" + db::kMainFile)) << c.what;
    }
}

// "vesk --create-demo" checks the definitions: the shipped demo passes (above),
// the same sources with one broken game line do not.
TEST_F(HomeTest, CreateDemoRefusesABrokenTrialLineOfTheShippedSources) {
    const QString src = home.file("demo-src");
    // Copies the whole shipped asset tree, subfolders included, so only the one appended line
    // differs from what the shipped demo holds.
    QDirIterator it(demoSources(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // Cuts off the assets root, keeping the relative path with its leading slash.
        const QString to = src + from.mid(demoSources().size());
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    QFile list(src + "/trials/GENANSCA.csv");
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("17,oops,notanumber,,\n");
    list.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VESK_DEMO_SOURCES", src);
    p.setProcessEnvironment(env);
    p.start(test::builtProgram("vesk"), {"--create-demo", home.file("demo-home")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The refusal has to name the definition and the exact line and field, and leave no study
    // behind.
    EXPECT_EQ(p.exitCode(), 1);
    const QString said = QString::fromUtf8(p.readAllStandardError());
    for (const char *part : {"GENANSCA", "line 241, field 6"})
        EXPECT_TRUE(said.contains(QLatin1String(part))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(home.file("demo-home") + "/" + db::kMainFile));
}
