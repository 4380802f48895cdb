// The study progress page: its numbers against the analysis tables of the same
// exports (the demo's dry run), cumulative exports counted once, a study without
// data, and the page in a real headless browser (no console error, no request
// out, no overlapping or clipped box at two screen sizes).
#include "analysis/progressdata.h"
#include "app/settings.h"
#include "support/testhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace vesk;

namespace {

// Gives an empty string when the file cannot be opened, which the tests then see as a missing page
// or table.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs the built vesk program with the given arguments. The result is -1 when the program did not
// finish within the timeout (five minutes by default) or never started; stderr is kept only when
// it finished.
int run(const QStringList &args, QString *err = nullptr, int timeoutMs = 300000) {
    QProcess p;
    p.start(test::builtProgram(QStringLiteral("vesk")), args);
    if (!p.waitForFinished(timeoutMs)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

// The JSON block the page carries.
QJsonObject pageData(const QString &html) {
    // The match is non-greedy and dot matches newlines, so it takes the first data block even when
    // its JSON spans several lines.
    static const QRegularExpression block(
        QStringLiteral("<script type=\"application/json\" id=\"progress-data\">(.*?)</script>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(html);
    if (!m.hasMatch()) return {};
    // Inside the block "</" appears as "<\/", which keeps the JSON from ending the script element
    // early; it is turned back before parsing. A page without the block yields an empty object.
    return QJsonDocument::fromJson(m.captured(1).replace(QLatin1String("<\\/"), QLatin1String("</")).toUtf8())
        .object();
}

// One demo study with a dry run of the attention-game programme, shared by the
// tests of this file (the dry run takes a while).
class ProgressPageTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite. It creates the demo home, then dry-runs programme 3003 for
    // three participants with seed 5 into "dry", which leaves "study" and "analysis" folders, then
    // renders the progress page from the study. Each step needs the previous step's output, so a
    // failed ASSERT returns before the later steps.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString demo = dir_->filePath(QStringLiteral("demo"));
        ASSERT_EQ(run({QStringLiteral("--create-demo"), demo}), 0);
        const QString dry = dir_->filePath(QStringLiteral("dry"));
        QString err;
        ASSERT_EQ(
            run({QStringLiteral("--home"), demo, QStringLiteral("--dry-run"), QStringLiteral("--programme"),
                 QStringLiteral("3003"), QStringLiteral("--participants"), QStringLiteral("3"),
                 QStringLiteral("--seed"), QStringLiteral("5"), dry},
                &err),
            0)
            << err.toStdString();
        study_ = QDir(dry).filePath(QStringLiteral("study"));
        analysis_ = QDir(dry).filePath(QStringLiteral("analysis"));
        pageDir_ = dir_->filePath(QStringLiteral("page"));
        ASSERT_EQ(run({QStringLiteral("--home"), study_, QStringLiteral("--progress"), pageDir_}, &err), 0)
            << err.toStdString();
        page_ = readAll(QDir(pageDir_).filePath(QStringLiteral("progress.html")));
    }
    // Deleting the temporary directory removes every file the suite wrote.
    static void TearDownTestSuite() { delete dir_; }
    // Takes the first CSV whose name starts with the prefix, or an empty string when the analysis
    // wrote none.
    static QString table(const QString &prefix) {
        const QStringList names = QDir(analysis_).entryList({prefix + QStringLiteral("*.csv")});
        return names.isEmpty() ? QString() : readAll(QDir(analysis_).filePath(names.first()));
    }
    // These are static so the results of the slow setup are shared by every test of the suite.
    static inline QTemporaryDir *dir_ = nullptr;
    static inline QString study_, analysis_, pageDir_, page_;
};

// Attention-game runs recomputed from the analysis's "Ans_" table: the lines of
// one participant on one day, their count, the mean of the valid reaction times,
// and the level and accuracy of the last line.
struct Expected {
    // trials counts every line, while valid and rtSum count only lines with a reaction time in
    // range, so the mean divides by valid.
    int trials = 0, valid = 0;
    double rtSum = 0, level = 0, accuracy = 0;
};

TEST_F(ProgressPageTest, EveryAttentionGameNumberEqualsTheAnalysisTable) {
    const QString ans = table(QStringLiteral("Ans_1"));
    ASSERT_FALSE(ans.isEmpty()) << "the dry run's analysis wrote no attention-game table";
    // The key order of site, code and ISO date matches how the page's runs are keyed below.
    std::map<QString, Expected> expected; // "site,code,yyyy-MM-dd"
    for (const QString &line : ans.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(','));
        // Fields up to index 27 are read below, so a shorter line stops the test.
        ASSERT_GT(f.size(), 28);
        // The export's date starts dd/MM/yyyy, and converting it to ISO puts it in the page's
        // form: "05/03/2018 14:07:09" becomes 2018-03-05.
        const QDate day = QDate::fromString(f[4].left(10), QStringLiteral("dd/MM/yyyy"));
        Expected &e = expected[f[2] + QLatin1Char(',') + f[1] + QLatin1Char(',') + day.toString(Qt::ISODate)];
        ++e.trials;
        const double rt = f[27].toDouble();
        // Both bounds are exclusive, so 150 and 2000 are not valid.
        if (rt > 150 && rt < 2000) {
            ++e.valid;
            e.rtSum += rt;
        }
        // These are overwritten on each line, so the last line of the day wins. Accuracy is a
        // fraction in the table and a percent on the page: 0.92 becomes 92.
        e.level = f[15].toDouble();
        e.accuracy = f[17].toDouble() * 100;
    }

    const QJsonObject data = pageData(page_);
    ASSERT_FALSE(data.isEmpty()) << "the page carries no data block";
    int compared = 0;
    for (const QJsonValue &pv : data[QStringLiteral("participants")].toArray()) {
        const QJsonObject p = pv.toObject();
        for (const QJsonValue &rv : p[QStringLiteral("runs")].toArray()) {
            const QJsonObject r = rv.toObject();
            // Runs of other tasks have no counterpart in the Ans_ table.
            if (r[QStringLiteral("task")].toString() != QLatin1String("Attention game")) continue;
            const QString key = p[QStringLiteral("site")].toString() + QLatin1Char(',') +
                                p[QStringLiteral("code")].toString() + QLatin1Char(',') +
                                r[QStringLiteral("date")].toString();
            // A page run with no matching key is a run the analysis never had, or one placed on a
            // different day.
            ASSERT_TRUE(expected.count(key)) << "a run the analysis does not have: " << key.toStdString();
            const Expected &e = expected[key];
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(r[QStringLiteral("trials")].toInt(), e.trials);
            // Means and percentages are compared within 0.05, while the level is compared exactly.
            EXPECT_NEAR(r[QStringLiteral("meanRt")].toDouble(), e.rtSum / e.valid, 0.05);
            EXPECT_NEAR(r[QStringLiteral("accuracy")].toDouble(), e.accuracy, 0.05);
            EXPECT_EQ(r[QStringLiteral("level")].toDouble(), e.level);
            ++compared;
        }
    }
    // Every page run was found in expected, so an equal count means none of the analysis's runs is
    // missing from the page.
    EXPECT_EQ(compared, int(expected.size())) << "every run of the analysis is on the page";
}

TEST_F(ProgressPageTest, AdherenceAndDataFlowFollowTheStudy) {
    const QJsonObject data = pageData(page_);
    const QJsonArray participants = data[QStringLiteral("participants")].toArray();
    ASSERT_EQ(participants.size(), 3);
    for (const QJsonValue &pv : participants) {
        const QJsonObject p = pv.toObject();
        // The dry run trains each participant once on the day of the run, so daysSinceLast is 0
        // and nobody is overdue.
        EXPECT_EQ(p[QStringLiteral("sessions")].toInt(), 1) << "one sitting each, on the day of the run";
        EXPECT_EQ(p[QStringLiteral("daysSinceLast")].toInt(), 0);
        EXPECT_FALSE(p[QStringLiteral("overdue")].toBool());
        EXPECT_EQ(p[QStringLiteral("unfinished")].toInt(), 0) << "each game saved its summary";
    }
    // The demo has no server: every export waits in the queue.
    const int queued = int(QDir(QDir(study_).filePath(QStringLiteral("exports/queue")))
                               .entryList({QStringLiteral("*.cdat")}, QDir::Files)
                               .size());
    const QJsonArray uploads = data[QStringLiteral("uploads")].toArray();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].toObject()[QStringLiteral("waiting")].toInt(), queued);
    // With nothing ever uploaded there is no confirmation time, so the field is null.
    EXPECT_TRUE(uploads[0].toObject()[QStringLiteral("lastConfirmed")].isNull());
    // Participants are named by code only: no user name or password of the study reaches the page.
    EXPECT_FALSE(page_.contains(QLatin1String("dry1"))) << "a user name on the page";
}

// Each export holds its machine's whole database: reading every export of the
// dry run counts each line once, as the analysis of the newest export alone does.
TEST_F(ProgressPageTest, CumulativeExportsCountEachLineOnce) {
    // Collects every export of the dry run from all subfolders, the queue included.
    QStringList files;
    QDirIterator it(QDir(study_).filePath(QStringLiteral("exports")), {QStringLiteral("*.cdat")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    ASSERT_GT(files.size(), 1) << "the fixture needs several exports";
    // Sorted by path, and last() is then the export treated as the newest.
    files.sort();
    setHomeDir(study_); // the study's export pass phrase
    analysis::progress::ProgressSettings settings;
    // Two builders with the same settings are used, so what one has seen cannot affect the other.
    analysis::progress::ProgressBuilder all(settings), newest(settings);
    const analysis::progress::Report fromAll = all.build(files, {});
    const analysis::progress::Report fromNewest = newest.build({files.last()}, {});
    ASSERT_EQ(fromAll.problems, QStringList{});
    // Lines seen in several exports are counted as duplicates and not again as lines, so the total
    // equals that of the newest export alone, and the participants' figures match as well.
    EXPECT_GT(fromAll.duplicates, 0);
    EXPECT_EQ(fromAll.lines, fromNewest.lines);
    EXPECT_EQ(
        QJsonDocument(analysis::progress::toJson(fromAll)[QStringLiteral("participants")].toArray()),
        QJsonDocument(analysis::progress::toJson(fromNewest)[QStringLiteral("participants")].toArray()));
}

// Thresholds, schedule and sessions on a small fixture of attention-game lines.
TEST(ProgressData, FlagsOverdueAndOddRunsByTheSettings) {
    // A fixed today makes days since last and the expected count independent of when the test
    // runs.
    analysis::progress::ProgressSettings s;
    s.today = QDate(2026, 3, 20);
    s.intervalDays = 2;
    s.overdueDays = 7;
    s.fastMs = 150;
    s.maxFastPercent = 10;
    // An attention-game line: trial, sid, sida, session, date, version, name, ..., level 15, accuracy 17,
    // rt 27.
    const auto line = [](int n, const QString &sid, const QString &date, int rt) {
        // Fifty fields, "0" unless set, with the attention-game values at the positions the
        // builder reads.
        QStringList f(50, QStringLiteral("0"));
        f[0] = QString::number(n);
        f[1] = sid;
        f[2] = QStringLiteral("ABC");
        f[3] = QStringLiteral("1");
        f[4] = date;
        f[5] = QStringLiteral("15.56");
        f[6] = QStringLiteral("GENANSCA");
        f[15] = QStringLiteral("3");
        f[17] = QStringLiteral("0.75");
        f[27] = QString::number(rt);
        return f.join(QLatin1Char(','));
    };
    QStringList lines;
    // 111: two days (1 and 3 March), the second with 2 of 10 answers implausibly fast.
    for (int i = 1; i <= 10; ++i)
        lines << line(i, QStringLiteral("111"),
                      QStringLiteral("01/03/2026 10:00:%1").arg(i, 2, 10, QLatin1Char('0')), 500);
    // On the second day answers 1 and 2 take 90 ms, which is under fastMs 150. That makes 2 of 10,
    // or 20 percent, above the 10 percent limit.
    for (int i = 1; i <= 10; ++i)
        lines << line(i, QStringLiteral("111"),
                      QStringLiteral("03/03/2026 10:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                      i <= 2 ? 90 : 500);
    // 222: trained yesterday.
    for (int i = 1; i <= 5; ++i)
        lines << line(i, QStringLiteral("222"),
                      QStringLiteral("19/03/2026 09:00:%1").arg(i, 2, 10, QLatin1Char('0')), 600);
    // This summary line for 222, with its own date layout, marks 222's game as saved; 111 has no
    // such line.
    lines << QStringLiteral("1,anssummary,222,ABC,-1,19-03-2026 09_10_00,15.56,1,2,3,4,5");
    analysis::progress::ProgressBuilder b(s);
    // The lines are joined with "\r\n", as in an export text.
    b.addText(lines.join(QStringLiteral("\r\n")));
    const analysis::progress::Report r = b.finish({});
    // 111 comes first and 222 second, which the code check below confirms before the fields are
    // read.
    ASSERT_EQ(r.participants.size(), 2u);
    const auto &p111 = r.participants[0], &p222 = r.participants[1];
    ASSERT_EQ(p111.code, QStringLiteral("111"));
    EXPECT_EQ(p111.days.size(), 2);
    EXPECT_EQ(p111.expected, 10) << "19 days since the first: one due every 2 days";
    // From 3 March to 20 March is 17 days, well past overdueDays 7.
    EXPECT_EQ(p111.daysSinceLast, 17);
    EXPECT_TRUE(p111.overdue);
    EXPECT_EQ(p111.unfinished, 2) << "no summary row saved for either game";
    ASSERT_EQ(p111.runs.size(), 2u);
    // The second training day is the participant's session 2.
    EXPECT_EQ(p111.runs[1].session, 2);
    EXPECT_EQ(p111.runs[1].fast, 2);
    EXPECT_GT(p111.runs[1].fastPercent(), s.maxFastPercent);
    EXPECT_EQ(p111.runs[0].fast, 0);
    EXPECT_DOUBLE_EQ(p111.runs[0].meanRt(), 500);
    EXPECT_DOUBLE_EQ(p111.runs[1].meanRt(), 500) << "fast answers lie outside the valid range";
    EXPECT_FALSE(p222.overdue);
    // 222 last trained on 19 March, one day before today and within the 7 days allowed.
    EXPECT_EQ(p222.daysSinceLast, 1);
    EXPECT_EQ(p222.unfinished, 0);
}

// A freshly created study has no exports, so the page must say "No data yet" and carry an empty
// participant list.
TEST(ProgressPageEmpty, AStudyWithoutDataSaysSo) {
    QTemporaryDir dir;
    const QString study = dir.filePath(QStringLiteral("study"));
    ASSERT_EQ(run({QStringLiteral("--create-study"), study}), 0);
    QString err;
    const QString out = dir.filePath(QStringLiteral("page"));
    ASSERT_EQ(run({QStringLiteral("--home"), study, QStringLiteral("--progress"), out}, &err), 0)
        << err.toStdString();
    const QString page = readAll(QDir(out).filePath(QStringLiteral("progress.html")));
    EXPECT_TRUE(page.contains(QLatin1String("No data yet"))) << page.left(400).toStdString();
    EXPECT_TRUE(pageData(page)[QStringLiteral("participants")].toArray().isEmpty());
}

// ---- the page in a real browser ----

// Run inside the page by the browser: every visible box inside the viewport's width
// (scrolling tables excepted), no two sibling boxes overlapping, no text cut off.
const char *kLayoutCheck = R"(<script>
addEventListener("load", function(){
  var problems=[], W=document.documentElement.clientWidth;
  function name(e){return e.tagName+(e.id?"#"+e.id:"")+(e.className&&e.className.baseVal===undefined?"."+e.className:"");}
  document.querySelectorAll("body *").forEach(function(e){
    if(e.closest("svg")&&e.tagName!=="svg")return;
    if(e.closest(".scroll")&&!e.classList.contains("scroll"))return;
    var r=e.getBoundingClientRect(); if(!r.width||!r.height)return;
    if(r.left<-0.5||r.right>W+0.5)problems.push("outside: "+name(e)+" "+r.left+".."+r.right);
    if(getComputedStyle(e).overflowX!=="auto"&&e.scrollWidth>e.clientWidth+1&&e.tagName!=="svg")
      problems.push("clipped: "+name(e));
  });
  document.querySelectorAll("body, body *").forEach(function(p){
    if(p.closest("svg")||p.closest(".scroll"))return;
    var kids=Array.prototype.filter.call(p.children,function(c){var r=c.getBoundingClientRect();return r.width&&r.height&&c.tagName!=="SCRIPT";});
    for(var i=0;i<kids.length;i++)for(var j=i+1;j<kids.length;j++){
      var a=kids[i].getBoundingClientRect(),b=kids[j].getBoundingClientRect();
      if(a.left<b.right-0.5&&b.left<a.right-0.5&&a.top<b.bottom-0.5&&b.top<a.bottom-0.5)
        problems.push("overlap: "+name(kids[i])+" / "+name(kids[j]));
    }
  });
  var out=document.createElement("pre"); out.id="layout-result"; out.textContent="LAYOUT:"+JSON.stringify(problems)+":END";
  document.body.appendChild(out);
});
</script>)";

// exitCode stays -1 when chromium is absent or the first run times out. dom holds the page as
// dumped after its scripts ran, log holds stderr and netLog holds the network log text.
struct Browser {
    int exitCode = -1;
    QString dom, log, netLog;
};

// Starts chromium twice with the same flags. The first run dumps the DOM, with a 5000 ms virtual
// time budget so the load handler of the layout check has run; the second saves a screenshot.
// Profile and net log names carry the window width so the two sizes do not share them.
Browser openInChromium(const QString &page, const QSize &window, const QString &screenshot,
                       const QString &work) {
    Browser b;
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Without chromium nothing runs and the result keeps exitCode -1.
    if (chromium.isEmpty()) return b;
    const QString profile = QDir(work).filePath(QStringLiteral("profile-%1").arg(window.width()));
    const QString netLog = QDir(work).filePath(QStringLiteral("net-%1.json").arg(window.width()));
    const QStringList common{QStringLiteral("--headless"),
                             QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--disable-quic"),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"),
                             QStringLiteral("--user-data-dir=") + profile,
                             QStringLiteral("--enable-logging=stderr"),
                             QStringLiteral("--v=0"),
                             QStringLiteral("--log-net-log=") + netLog,
                             QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                             QStringLiteral("--hide-scrollbars")};
    QProcess p;
    p.start(chromium,
            common + QStringList{QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                                 QUrl::fromLocalFile(page).toString()});
    // Each run gets two minutes, and on timeout the result is returned still empty.
    if (!p.waitForFinished(120000)) return b;
    b.exitCode = p.exitCode();
    b.dom = QString::fromUtf8(p.readAllStandardOutput());
    b.log = QString::fromUtf8(p.readAllStandardError());
    // The net log is read after the process has ended, when chromium has finished writing it.
    b.netLog = readAll(netLog);
    QProcess shot;
    shot.start(chromium, common + QStringList{QStringLiteral("--screenshot=") + screenshot,
                                              QUrl::fromLocalFile(page).toString()});
    // The exit of the screenshot run is not checked here; the caller checks the file size instead.
    shot.waitForFinished(120000);
    return b;
}

// What the layout check found, or one problem saying it did not run.
QStringList layoutProblems(const QString &dom) {
    // The check writes its findings as JSON between "LAYOUT:" and ":END" into a pre element, and
    // this searches the dumped DOM for it.
    static const QRegularExpression result(QStringLiteral("id=\"layout-result\">LAYOUT:(.*?):END<"));
    const QRegularExpressionMatch m = result.match(dom);
    // No match means the script never ran or never finished. That case is reported as a problem,
    // so the layout test cannot pass by default.
    if (!m.hasMatch()) return {QStringLiteral("the layout check did not run")};
    QStringList problems;
    for (const QJsonValue &v : QJsonDocument::fromJson(m.captured(1).toUtf8()).array())
        problems << v.toString();
    return problems;
}

// The page with the layout check added before its end.
QString withLayoutCheck(QString page) {
    // Every "</body>" gets the check placed before it.
    return page.replace(QLatin1String("</body>"), QLatin1String(kLayoutCheck) + QLatin1String("</body>"));
}

// URLs the page itself asked for: requests started on behalf of a document (the
// browser's own background traffic carries no initiating origin).
QStringList requestsOfThePage(const QString &netLog) {
    const QJsonObject log = QJsonDocument::fromJson(netLog.toUtf8()).object();
    // Events name their type only by number, so the number of URL_REQUEST_START_JOB is looked up
    // in the log's own constants, with -1 when it is absent.
    const int startJob = log[QStringLiteral("constants")]
                             .toObject()[QStringLiteral("logEventTypes")]
                             .toObject()[QStringLiteral("URL_REQUEST_START_JOB")]
                             .toInt(-1);
    QStringList urls;
    for (const QJsonValue &e : log[QStringLiteral("events")].toArray()) {
        const QJsonObject event = e.toObject();
        if (event[QStringLiteral("type")].toInt() != startJob) continue;
        const QJsonObject params = event[QStringLiteral("params")].toObject();
        const QString initiator = params[QStringLiteral("initiator")].toString();
        // Requests without an initiator, or with "not an origin", are the browser's own and are
        // skipped.
        if (!initiator.isEmpty() && initiator != QLatin1String("not an origin"))
            urls << params[QStringLiteral("url")].toString();
    }
    return urls;
}

TEST_F(ProgressPageTest, TheBrowserChecksSeeAPlantedFault) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    // The page without its policy and with an image from a loopback port nobody serves.
    QString planted = page_;
    // Removing the policy meta lets the browser try the image request, which the net log must then
    // show.
    planted.replace(QRegularExpression(QStringLiteral("<meta http-equiv=\"Content-Security-Policy\"[^>]*>")),
                    QString());
    planted.replace(QLatin1String("</body>"), QLatin1String("<img src=\"http://127.0.0.1:9/x.png\"></body>"));
    // A box pulled over the one before it, and one wider than any screen.
    planted.replace(QLatin1String("<section><h2>Adherence"),
                    QLatin1String("<div style=\"position:relative;top:-60px;height:80px\">over</div>"
                                  "<div style=\"width:3000px\">wide</div><section><h2>Adherence"));
    // The div pulled 60 px up overlaps the section before it, and the 3000 px div runs past the
    // 1366 px window, so both checks must report.
    planted = withLayoutCheck(planted);
    const QString path = QDir(pageDir_).filePath(QStringLiteral("planted.html"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(planted.toUtf8());
    f.close();
    const Browser b = openInChromium(path, QSize(1366, 768),
                                     QDir(pageDir_).filePath(QStringLiteral("planted.png")), pageDir_);
    // Exactly one request, the planted image, shows that the request filter sees what the page
    // asks for.
    EXPECT_EQ(requestsOfThePage(b.netLog), QStringList{QStringLiteral("http://127.0.0.1:9/x.png")});
    const QString found = layoutProblems(b.dom).join(QLatin1Char('\n'));
    EXPECT_TRUE(found.contains(QLatin1String("overlap: SECTION / DIV"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QLatin1String("outside: DIV"))) << found.toStdString();
}

TEST_F(ProgressPageTest, ChromiumShowsThePageCleanlyAtBothScreenSizes) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    // The page with the layout check added before its end, beside the original.
    const QString checked = withLayoutCheck(page_);
    // The check is written to a separate file, so progress.html itself stays as generated.
    const QString checkedPath = QDir(pageDir_).filePath(QStringLiteral("progress-checked.html"));
    QFile f(checkedPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(checked.toUtf8());
    f.close();

    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        const QString shot = QDir(pageDir_).filePath(QStringLiteral("progress-%1.png").arg(size.width()));
        const Browser b = openInChromium(checkedPath, size, shot, pageDir_);
        // A nonzero exit fails at once with chromium's log, since the checks below would mean
        // nothing.
        ASSERT_EQ(b.exitCode, 0) << b.log.toStdString();
        // The page's own script and styles run under its policy: any error would be logged.
        EXPECT_FALSE(b.log.contains(QLatin1String(":CONSOLE("))) << b.log.toStdString();
        EXPECT_FALSE(b.log.contains(QLatin1String("Content Security Policy"))) << b.log.toStdString();
        const QStringList layout = layoutProblems(b.dom);
        EXPECT_EQ(layout, QStringList{}) << layout.join(QLatin1Char('\n')).toStdString();
        // An empty log would let the empty request list below pass without checking anything.
        ASSERT_FALSE(b.netLog.isEmpty()) << "no network log was written";
        EXPECT_EQ(requestsOfThePage(b.netLog), QStringList{});
        // A screenshot above 10000 bytes shows that the page was actually drawn.
        EXPECT_TRUE(QFileInfo(shot).size() > 10000) << "no screenshot";
    }
}

} // namespace
