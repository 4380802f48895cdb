// The study's secrets: the built-in standard values, a new study's own random ones
// in a private vesk.ini, and the refusal of a settings file others can read.
#include "app/settings.h"
#include "app/studysecrets.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "curriculum/hublogic.h"
#include "curriculum/registration.h"
#include "curriculum/staffaccess.h"
#include "data/dataset.h"
#include "data/study.h"
#include "support/testhome.h"
#include "tasks/attention/gamestore.h"
#include "tasks/interpretation/crtgamefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vesk;

namespace {
// Reads one key from an INI file as a string. A key that is absent comes back empty, which the
// checks below treat as "not written".
QString secretOf(const QString &iniPath, const char *key) {
    return QSettings(iniPath, QSettings::IniFormat).value(QLatin1String(key)).toString();
}

// Keeps only the permission bits (st_mode & 0777), so a file with owner read and write gives 0600.
// A failed stat gives -1, so a missing file never matches an expected mode.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// exitCode stays -1 unless the process ended normally, so a timeout or crash fails any check that
// expects 0 or 1.
struct ProcessResult {
    int exitCode = -1;
    QString out, err;
};

// Runs the built program headless on the offscreen platform. VESK_HOME is removed, so the home
// comes only from the arguments. A null answers string leaves VESK_DIALOG_ANSWERS unset, while an
// empty one ("") sets it to empty.
ProcessResult runVesk(const QStringList &args, const QString &answers = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("VESK_HOME");
    if (!answers.isNull()) env.insert("VESK_DIALOG_ANSWERS", answers);
    p.setProcessEnvironment(env);
    p.start(test::builtProgram("vesk"), args);
    ProcessResult r;
    // A run longer than 60 seconds is killed and returned with exitCode -1 and empty output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // An abnormal exit counts as -1, whatever exitCode() would report.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opens a study's main file with a key; whether it opened.
bool opensWith(const QString &dir, const QByteArray &key) {
    db::Database d;
    // A wrong key shows up as connect() returning false on the study's main database file.
    d.setFileName(QDir(dir).filePath(QLatin1String(db::kMainFile)));
    d.setPassword(key);
    return d.connect();
}
} // namespace

// Each standard value in the table is the one the program uses while vesk.ini
// sets nothing, so the warning about standard secrets is about the real values.
TEST(StudySecrets, StandardValuesAreTheOnesInUseWithoutASettingsFile) {
    test::TempHome home;
    // Maps each table key to its standard value. A key missing from the table reads back as an
    // empty QString through operator[].
    std::map<QString, QString> standard;
    for (const StudySecret &s : studySecrets())
        standard[QLatin1String(s.key)] = QLatin1String(s.standard);
    // A fixed day is needed because the researcher number and the tab-revealing password both
    // depend on the date.
    const QDate monday(2026, 12, 14);
    // The two date-bound values are reduced to their stored part. researcherbase is the researcher
    // number for that Monday minus 100 and minus 12. tabWord is the reveal password with its last
    // three characters dropped.
    const std::pair<const char *, QString> inUse[] = {
        {"database/password", QString::fromUtf8(db::databasePassword())},
        {"export/passphrase", cdat::exportPassphrase()},
        {"export/filepassphrase", cdat::filePassphrase()},
        {"export/linekey", QString::number(cdat::lineKey())},
        {"export/researcherbase", QString::number(hub::researcherNumber(monday) - 100 - 12)},
        {"attention/gamepassphrase", attention::gamePassphrase()},
        {"interpretation/gamepassphrase", crt::gamePassphrase()},
        {"staff/reportPassword", staff::reportPassword()},
        {"staff/tabWord", staff::revealTabsPassword(monday).chopped(3)},
    };
    for (const auto &[key, value] : inUse)
        EXPECT_EQ(standard[QLatin1String(key)], value) << key;
    // These three secrets are checked by their effect, since no getter exposes them. The standard
    // experimenter password signs in "kelpo", and the marker and database-form passwords select
    // their forms.
    EXPECT_TRUE(signin::isExperimenterAccount("kelpo", standard["staff/experimenterPassword"]));
    EXPECT_EQ(staff::staffFormFor(standard["staff/markerPassword"]), staff::StaffForm::Markers);
    EXPECT_EQ(staff::staffFormFor(standard["staff/databaseFormPassword"]), staff::StaffForm::Database);
    // With no vesk.ini present, every secret in the table is reported as sitting on its standard
    // value.
    EXPECT_EQ(secretsOnStandardValues().size(), qsizetype(studySecrets().size()));
}

TEST(StudySecrets, GeneratedValuesKeepTheFormTheirUseNeeds) {
    struct Case {
        SecretKind kind;
        const char *pattern;
    };
    // Phrases are 20 letters or digits 2-9. Tab words are six lowercase letters. Researcher bases
    // run 1000 to 8999. The line-key pattern allows up to 99999 with no leading zero, so the
    // EXPECT_LE below adds the 65535 upper bound.
    const Case cases[] = {
        {SecretKind::Phrase, "^[A-Za-z2-9]{20}$"},
        {SecretKind::TabWord, "^[a-z]{6}$"},
        {SecretKind::LineKey, "^[1-9][0-9]{0,4}$"},
        {SecretKind::ResearcherBase, "^[1-8][0-9]{3}$"},
    };
    for (const auto &c : cases) {
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            const QString v = generateSecret(c.kind);
            EXPECT_TRUE(QRegularExpression(QLatin1String(c.pattern)).match(v).hasMatch()) << v.toStdString();
            if (c.kind == SecretKind::LineKey) {
                EXPECT_LE(v.toInt(), 65535);
            }
            seen.insert(v);
        }
        // Of 20 draws, more than 10 must differ, so a generator returning a fixed value or only a
        // few values fails.
        EXPECT_GT(seen.size(), 10) << c.pattern; // random, not fixed
    }
}

TEST(StudySecrets, CreateStudyWritesAPrivateSettingsFileWithRandomSecretsThatTheStudyUses) {
    test::TempHome home;
    // Studies a and b get generated secrets; the third, made with --standard-secrets, serves as
    // the reference.
    const QString a = home.file("a"), b = home.file("b"), standard = home.file("standard");
    for (const QString &dir : {a, b}) {
        const ProcessResult r = runVesk({"--create-study", dir});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("vesk.ini")) << r.out.toStdString();
    }
    const ProcessResult s = runVesk({"--create-study", standard, "--standard-secrets"});
    ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();

    const QString iniA = a + "/vesk.ini", iniB = b + "/vesk.ini", iniS = standard + "/vesk.ini";
    // All three settings files, the standard one included, must be readable and writable by the
    // owner only.
    for (const QString &ini : {iniA, iniB, iniS})
        EXPECT_EQ(modeOf(ini), 0600) << ini.toStdString();
    // For each secret, study a holds a non-empty value that differs from the standard and from
    // study b's. The standard study holds exactly the table's value.
    for (const StudySecret &secret : studySecrets()) {
        const QString valueA = secretOf(iniA, secret.key);
        EXPECT_FALSE(valueA.isEmpty()) << secret.key;
        EXPECT_NE(valueA, QLatin1String(secret.standard)) << secret.key;
        EXPECT_NE(valueA, secretOf(iniB, secret.key)) << secret.key << ": each study its own";
        EXPECT_EQ(secretOf(iniS, secret.key), QLatin1String(secret.standard)) << secret.key;
    }
    const QString dbPassword = secretOf(iniA, "database/password");
    // The database key really is the written one. Study a opens only with its own password, and
    // the standard study opens with the default.
    EXPECT_TRUE(opensWith(a, dbPassword.toUtf8()));
    EXPECT_FALSE(opensWith(a, db::kDefaultPassword));
    EXPECT_TRUE(opensWith(standard, db::kDefaultPassword));

    // The study runs with its own file: the experimenter signs in with its password.
    setHomeDir(a);
    {
        // With the home set to study a, databasePassword() and the sign-in check read study a's
        // vesk.ini inside this test process.
        db::Database d;
        d.setFileName(homePath(QLatin1String(db::kMainFile)));
        d.setPassword(db::databasePassword());
        ASSERT_TRUE(d.connect()) << d.lastError().toStdString();
        db::Dataset regs;
        regs.setDatabase(&d);
        regs.setTableName("regs");
        ASSERT_TRUE(regs.open());
        // "kelpo" signs in only with study a's generated password; "tovlim" and test/test are both
        // refused.
        EXPECT_TRUE(signin::signIn(regs, "kelpo", secretOf(iniA, "staff/experimenterPassword")));
        EXPECT_FALSE(signin::signIn(regs, "kelpo", "tovlim"));
        EXPECT_FALSE(signin::signIn(regs, "test", "test"));
        EXPECT_TRUE(secretsOnStandardValues().isEmpty());
    }
    // The home is restored before the child runs; the child takes its home only from --home.
    setHomeDir(home.path());
    // Both starts exit 0. Only the study on standard values prints the warning to stderr.
    const ProcessResult started = runVesk({"--home", a, "--quit-when-shown"}, "");
    EXPECT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_FALSE(started.err.contains("standard values")) << started.err.toStdString();
    const ProcessResult onStandard = runVesk({"--home", standard, "--quit-when-shown"}, "");
    EXPECT_EQ(onStandard.exitCode, 0) << onStandard.err.toStdString();
    EXPECT_TRUE(onStandard.err.contains("built-in standard values")) << onStandard.err.toStdString();
}

TEST(StudySecrets, AnExistingSettingsFileKeepsItsValuesAndGainsTheMissingOnes) {
    test::TempHome home;
    const QString dir = home.file("copied");
    QDir().mkpath(dir);
    {
        QSettings ini(dir + "/vesk.ini", QSettings::IniFormat);
        ini.setValue("database/password", "CopiedFromTheFirstMachine");
        ini.setValue("staff/experimenterUser", "lead");
    }
    // The file is made private before the run, matching the mode that the program itself writes.
    ASSERT_TRUE(makePrivate(dir + "/vesk.ini"));
    const ProcessResult r = runVesk({"--create-study", dir});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Existing values are kept as written, including a non-secret key, while a missing phrase is
    // filled with a 20-character generated one.
    EXPECT_EQ(secretOf(dir + "/vesk.ini", "database/password"), "CopiedFromTheFirstMachine");
    EXPECT_EQ(secretOf(dir + "/vesk.ini", "staff/experimenterUser"), "lead");
    EXPECT_EQ(secretOf(dir + "/vesk.ini", "export/passphrase").size(), 20);
    // The database is created with the copied password, not a new one.
    EXPECT_TRUE(opensWith(dir, "CopiedFromTheFirstMachine"));
}

TEST(StudySecrets, ASettingsFileOthersCanReadOrWriteIsRefused) {
    struct Case {
        int mode;
        bool refused;
    };
    // Any group or other permission bit is refused (0644, 0640, 0602); owner-only modes 0600 and
    // 0400 pass.
    const Case cases[] = {{0644, true}, {0640, true}, {0602, true}, {0600, false}, {0400, false}};
    for (const auto &c : cases) {
        test::TempHome home;
        const QString ini = home.file("vesk.ini");
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("database/password", "x");
        }
        // The mode is set only after the block above has closed the QSettings that wrote the file.
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), mode_t(c.mode)), 0);
        const QString problem = settingsFileProblem(ini);
        // std::oct makes a failing case print its mode in octal, such as 644.
        EXPECT_EQ(!problem.isEmpty(), c.refused) << std::oct << c.mode;
        if (!c.refused) continue;
        // The message names the path, the mode in octal (644 for 0644) and the chmod 600 command
        // that clears it.
        EXPECT_TRUE(problem.contains(ini)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::number(c.mode, 8))) << problem.toStdString();
        EXPECT_TRUE(problem.contains("chmod 600")) << problem.toStdString();
        // The program itself refuses to start on it, and says so once.
        const ProcessResult r = runVesk({"--home", home.path(), "--quit-when-shown"}, "ok");
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("dialog: VESK | " + problem)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("VESK running in"));
    }
    // A settings file that does not exist is not a problem: the result is empty.
    EXPECT_TRUE(settingsFileProblem("/nonexistent/vesk.ini").isEmpty());
}

TEST(StudySecrets, SettingsWrittenByTheProgramStayPrivate) {
    test::TempHome home;
    // Writing any setting creates vesk.ini in the temporary home with mode 0600, which
    // settingsFileProblem then accepts.
    setSetting("web/studypage", "https://example.org/");
    EXPECT_EQ(modeOf(home.file("vesk.ini")), 0600);
    EXPECT_TRUE(settingsFileProblem(home.file("vesk.ini")).isEmpty());
}
