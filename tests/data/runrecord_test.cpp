#include "app/forms.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/runrecord.h"
#include "studyfixture.h"

#include <QDateTime>
#include <QLabel>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk::db;
using vesk::test::StudyTest;

namespace {
RunContext context() {
    RunContext c;
    c.sid = 12345678;
    c.sida = QStringLiteral("ABC");
    c.session = 1502;
    c.veskver = 15.56;
    return c;
}
} // namespace

TEST_F(StudyTest, RunRecordStoresEveryTrialAsItHappens) {
    auto assess = openTable(QStringLiteral("assess"));
    auto reader = openTable(QStringLiteral("assess"));
    RunRecord run(assess.get());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(run.begin(context()));
    // The row exists from the start, stamped, with no end time.
    ASSERT_EQ(reader->recordCount(), 1);
    reader->first();
    auto field = [&](const char *n) { return reader->fieldByName(QLatin1String(n)); };
    EXPECT_EQ(field("sid").asInteger(), 12345678);
    EXPECT_EQ(field("sida").asString(), "ABC");
    EXPECT_EQ(field("session").asInteger(), 1502);
    EXPECT_DOUBLE_EQ(field("veskver").asFloat(), 15.56);
    EXPECT_GE(field("tdate").asDateTime(), before);
    EXPECT_TRUE(field("edate").isNull());

    const QStringList lines = {"1,POSA,345,1", "2,POSA,\"quoted\",0", "3,line\nbreak,1"};
    for (int i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(run.addTrial(lines[i]));
        // Stored at once: opening the study (which folds the journal) finds it.
        ASSERT_TRUE(foldTrialJournal(db));
        reader->refresh();
        EXPECT_EQ(field("faces").asString().count(QStringLiteral("\r\n")), i + 1);
    }
    // Something else moving the shared dataset does not misdirect the run.
    assess->append();
    assess->fieldByName(QStringLiteral("sit")).setString(QStringLiteral("At a party"));
    ASSERT_TRUE(assess->post());
    ASSERT_TRUE(run.setField(QStringLiteral("meanrt"), 512.5));
    ASSERT_TRUE(run.finish());
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(run.addTrial(QStringLiteral("late"))); // a finished run takes no more lines

    reader->refresh();
    reader->first();
    EXPECT_EQ(field("faces").asString(), "1,POSA,345,1\r\n2,POSA,\"quoted\",0\r\n3,line break,1\r\n");
    EXPECT_DOUBLE_EQ(field("meanrt").asFloat(), 512.5);
    EXPECT_FALSE(field("edate").isNull());
    EXPECT_GE(field("edate").asDateTime(), field("tdate").asDateTime());
    reader->next();
    EXPECT_EQ(field("sit").asString(), "At a party");
    EXPECT_TRUE(field("faces").isNull());
}

// A run killed mid-trial (power cut, crash): the file stays sound and holds
// every trial whose post had returned.
TEST_F(StudyTest, KilledRunLeavesASoundFileWithEveryPostedTrial) {
    const QString path = db.fileName();
    db.disconnect(); // the child opens its own connection
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        Database mine;
        mine.setFileName(path);
        mine.setPassword(databasePassword());
        if (!mine.connect()) ::_exit(3);
        Dataset assess;
        assess.setDatabase(&mine);
        assess.setTableName(QStringLiteral("assess"));
        RunRecord run(&assess);
        if (!run.begin(context())) ::_exit(4);
        for (int trial = 1;; ++trial) {
            if (!run.addTrial(
                    QStringLiteral("%1,POSA,%2,1,%3").arg(trial).arg(300 + trial % 97).arg(QString(60, 'x'))))
                ::_exit(5);
            const int32_t n = trial;
            if (::write(pipeFd[1], &n, sizeof n) != sizeof n) ::_exit(6);
        }
    }
    ::close(pipeFd[1]);
    int32_t posted = 0, n = 0;
    while (posted < 150 && ::read(pipeFd[0], &n, sizeof n) == sizeof n)
        posted = n;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Trials the child finished posting after our last read also count.
    while (::read(pipeFd[0], &n, sizeof n) == sizeof n)
        posted = n;
    ::close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
    ASSERT_GE(posted, 150);

    ASSERT_TRUE(db.connect());
    ASSERT_TRUE(foldTrialJournal(db)); // as opening the study does
    Statement check(db, QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), "ok");
    auto assess = openTable(QStringLiteral("assess"));
    ASSERT_EQ(assess->recordCount(), 1);
    const QStringList lines = assess->fieldByName(QStringLiteral("faces"))
                                  .asString()
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), posted);
    EXPECT_LE(lines.size(), posted + 1); // at most the trial in progress beyond the last report
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QString::number(i + 1) + ",")) << i;
    EXPECT_TRUE(assess->fieldByName(QStringLiteral("edate")).isNull()); // the run never ended
}

// The run is stamped from the sign-in form's hidden fields and the hub.
TEST(RunContext, ComesFromTheSignedInParticipantAndTheHub) {
    vesk::test::TempHome home;
    vesk::createForms();
    Signin->sidhold->setText(QStringLiteral("12345678"));
    Signin->sidahold->setText(QStringLiteral("ABC"));
    lessons->cusession = 1503;
    RunContext c = RunContext::current();
    EXPECT_EQ(c.sid.toLongLong(), 12345678);
    EXPECT_EQ(c.sida, "ABC");
    EXPECT_EQ(c.session, 1503);
    EXPECT_DOUBLE_EQ(c.veskver.toDouble(), 15.56);
    // Before anyone signs in the number field holds no number: stored as null.
    Signin->sidhold->setText(QStringLiteral("sidhold"));
    EXPECT_TRUE(RunContext::current().sid.isNull());
}
