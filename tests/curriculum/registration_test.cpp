// Accounts in "regs" without the form: code checks, storing, signing in, group
// assignment and the study order.
#include "curriculum/registration.h"

#include "app/settings.h"
#include "data/studyfixture.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::signin;
using vesk::test::StudyTest;

// An accepted code's participant number is the first box times 10000 plus the second box:
// 1234/5678 gives 12345678, and 0002/2345 gives 22345. The site letters come back upper-case, and
// spaces around any box are ignored.
TEST(RegistrationCode, BoxesMustHoldFourDigitsThreeLettersAndAProgramme) {
    struct Case {
        const char *first, *second, *site, *program;
        qint64 number; // -1: refused
        const char *sida;
    };
    // Each code box must hold exactly four ASCII digits, with no sign, so 1/12345 is refused. The
    // site box must hold exactly three letters A to Z, so Å is refused.
    const Case cases[] = {
        {"1234", "5678", "ABC", "150", 12345678, "ABC"},
        {"0002", "2345", "XYZ", "3080", 22345, "XYZ"},
        {"0000", "0000", "abc", "100", 0, "ABC"}, // small letters taken as capitals
        {" 0001", "0002 ", " QRS ", " 150 ", 10002, "QRS"},
        // 1/12345 would give the same number as 0002/2345.
        {"1", "12345", "XYZ", "3080", -1, ""},
        {"12345", "0001", "ABC", "150", -1, ""},
        {"12a4", "5678", "ABC", "150", -1, ""},
        {"1234", "", "ABC", "150", -1, ""},
        {"+123", "5678", "ABC", "150", -1, ""},
        {"1234", "5678", "AB", "150", -1, ""},
        {"1234", "5678", "ABCD", "150", -1, ""},
        {"1234", "5678", "A1C", "150", -1, ""},
        {"1234", "5678", "ÅBC", "150", -1, ""},
    };
    for (const auto &c : cases) {
        const CodeCheck r = checkRegistrationCode(c.first, c.second, c.site, c.program);
        const std::string what = std::string(c.first) + "/" + c.second + "/" + c.site;
        // Every refusal must carry a non-empty message and leave code empty. An accepted code is
        // checked for both its number and its letters.
        if (c.number < 0) {
            EXPECT_FALSE(r.code) << what;
            EXPECT_FALSE(r.message.isEmpty()) << what;
            continue;
        }
        ASSERT_TRUE(r.code) << what << ": " << r.message.toStdString();
        EXPECT_EQ(r.code->participantNumber(), c.number) << what;
        EXPECT_EQ(r.code->site, c.sida) << what;
    }
    // A programme below 100, or none, is refused with its own message and caption.
    for (const char *program : {"99", "0009", "", "abc", "1e3"}) {
        // Programmes under 100, empty, non-numeric or written in exponent form all share one
        // message and the "Open Error" caption; "0009" counts as 9.
        const CodeCheck r = checkRegistrationCode("1234", "5678", "ABC", program);
        EXPECT_FALSE(r.code) << program;
        EXPECT_EQ(r.message, "The last code in the last box is not  - Try again") << program;
        EXPECT_EQ(r.caption, "Open Error") << program;
    }
}

// groupProgram maps a cohort from 1 to 200 and a place from 1 to 10 to a programme, for example
// (1,3) to 3063 and (1,1) to 3062. Any value outside those ranges gives an empty result.
TEST(RegistrationCode, GroupAssignmentByCohortAndPlace) {
    EXPECT_EQ(groupProgram(1, 3), 3063);
    EXPECT_EQ(groupProgram(1, 1), 3062);
    for (auto [cohort, place] : {std::pair{0, 1}, {201, 1}, {1, 0}, {1, 11}, {-5, -5}})
        EXPECT_FALSE(groupProgram(cohort, place)) << cohort << "/" << place;
    // Both ends of the table are inside it.
    EXPECT_TRUE(groupProgram(200, 10));
}

// The warning text carries the actual width and height. Falling short in either dimension alone is
// enough, and exactly 1280 by 750 passes.
TEST(RegistrationCode, ResolutionWarningBelow1280By750) {
    EXPECT_EQ(
        resolutionWarning({1024, 768}),
        "Your screen resolution is 1024 by 768\nPlease make sure the resolution is at least 1280 X 750.");
    for (QSize small : {QSize(1279, 1024), QSize(1920, 749), QSize(800, 600)})
        EXPECT_FALSE(resolutionWarning(small).isEmpty()) << small.width() << "x" << small.height();
    for (QSize fine : {QSize(1280, 750), QSize(1920, 1080)})
        EXPECT_TRUE(resolutionWarning(fine).isEmpty());
}

namespace {
// Builds a NewParticipant with version 15.56 from the four code boxes. If the code is refused, the
// failure is recorded and a default RegistrationCode is used, so the caller still runs.
NewParticipant participant(const char *first, const char *second, const char *site, int program,
                           const char *user, const char *password) {
    const CodeCheck c = checkRegistrationCode(first, second, site, QString::number(program));
    EXPECT_TRUE(c.code) << c.message.toStdString();
    return {c.code.value_or(RegistrationCode{}), user, password, 15.56};
}
} // namespace

// reserved counts the rows already in regs, including the experimenter's reserved row, so that
// later counts measure only new participants.
TEST_F(StudyTest, RegisterRefusesTakenCodesAndNamesAndStoresEveryDefault) {
    auto regs = openTable("regs");
    const int reserved = regs->recordCount();
    // After Stored, the dataset's current row is the new row, which is what the field checks below
    // read.
    ASSERT_EQ(registerParticipant(*regs, participant("1234", "5678", "ABC", 150, "Anna", "pw-anna")),
              RegisterResult::Stored);
    // The new row is current and carries every default.
    EXPECT_EQ(regs->fieldByName("sid").asString(), "12345678");
    // sid holds the participant number as text, 12345678, and sida holds the upper-cased letters.
    EXPECT_EQ(regs->fieldByName("sida").asString(), "ABC");
    EXPECT_EQ(regs->fieldByName("progt").asInteger(), 150);
    EXPECT_DOUBLE_EQ(regs->fieldByName("veskver").asFloat(), 15.56);
    EXPECT_TRUE(regs->fieldByName("tdate").asDateTime().isValid());
    // t1 starts at 1 and t2 to t13 at "0". Each of sessions 1 to 12 gets "Faces" as its first
    // task, "Train attention" as its fifth, and "0" in every s<session>t<task>N field.
    EXPECT_EQ(regs->fieldByName("t1").asInteger(), 1);
    for (int n = 2; n <= 13; ++n)
        EXPECT_EQ(regs->fieldByName(QString("t%1").arg(n)).asString(), "0") << n;
    for (int s = 1; s <= 12; ++s) {
        EXPECT_EQ(regs->fieldByName(QString("s%1t1").arg(s)).asString(), "Faces") << s;
        EXPECT_EQ(regs->fieldByName(QString("s%1t5").arg(s)).asString(), "Train attention") << s;
        for (int t = 1; t <= 5; ++t)
            EXPECT_EQ(regs->fieldByName(QString("s%1t%2N").arg(s).arg(t)).asString(), "0");
    }
    for (const char *zero :
         {"update", "userwhere", "wmhave", "imphave", "dphave", "assessord", "studyord1", "studyord5"})
        EXPECT_EQ(regs->fieldByName(zero).asString(), "0") << zero;
    // The password is kept only as a hash that verifies.
    const QString stored = regs->fieldByName("password").asString();
    // The stored password is a hash, not the plain text; db::verifyPassword confirms that it
    // matches the original.
    EXPECT_FALSE(stored.contains("pw-anna"));
    EXPECT_TRUE(db::verifyPassword(stored, "pw-anna"));

    // The cases run in order on the same table, so each one sees the rows stored by the cases
    // before it. A code is taken only when both number and letters match, while a user name is
    // taken only on an exact, case-sensitive match, and a name must be 1 to 20 characters.
    struct Case {
        const char *first, *second, *site, *user;
        RegisterResult result;
    };
    const Case cases[] = {
        {"1234", "5678", "ABC", "Other", RegisterResult::CodeInUse},    // same number and letters
        {"1234", "5678", "ABD", "Anna", RegisterResult::UserNameInUse}, // name taken exactly
        {"1234", "5678", "ABD", "", RegisterResult::BadUserName},
        {"1234", "5678", "ABD", "abcdefghijklmnopqrstu", RegisterResult::BadUserName}, // 21 characters
        {"1234", "5678", "ABD", "anna", RegisterResult::Stored}, // other letters, name differing in case
        {"0000", "0001", "EXP", "x", RegisterResult::CodeInUse}, // the experimenter's reserved row
        {"0001", "0000", "ABC", "abcdefghijklmnopqrst", RegisterResult::Stored}, // 20 characters
    };
    // participants starts at 1 for Anna. The row count must grow exactly when a case reports
    // Stored and stay put on every refusal.
    int participants = 1;
    for (const auto &c : cases) {
        EXPECT_EQ(registerParticipant(*regs, participant(c.first, c.second, c.site, 150, c.user, "pw")),
                  c.result)
            << c.first << c.second << c.site << " " << c.user;
        if (c.result == RegisterResult::Stored) ++participants;
        EXPECT_EQ(regs->recordCount(), reserved + participants) << c.user;
    }
}

// Registering with kStudyOrderProgram fills studyord1 with 3003 and studyord2 with 3000, and
// leaves the rest at 0.
TEST_F(StudyTest, StudyOrderProgrammeStartsWithTwoBatteriesAndExitMarksOneAtATime) {
    auto regs = openTable("regs");
    ASSERT_EQ(
        registerParticipant(*regs, participant("2000", "0001", "SOP", kStudyOrderProgram, "order", "pw")),
        RegisterResult::Stored);
    // The row id is kept so that marking can target this row after the dataset moves away from it.
    const qint64 row = regs->rowId();
    EXPECT_EQ(regs->fieldByName("studyord1").asInteger(), 3003);
    EXPECT_EQ(regs->fieldByName("studyord2").asInteger(), 3000);
    EXPECT_EQ(regs->fieldByName("studyord3").asInteger(), 0);

    regs->first(); // marking works on the given row, wherever the dataset stands
    // Each call returns the next unmarked, non-zero code and marks it. Marked values read back as
    // the code plus 1000000, for example 3003 becoming 1003003, and the call returns 0 once
    // nothing is left.
    EXPECT_EQ(markNextStudyOrder(*regs, row), 3003);
    EXPECT_EQ(markNextStudyOrder(*regs, row), 3000);
    EXPECT_EQ(markNextStudyOrder(*regs, row), 0);
    // A freshly opened table shows that the marks were posted, not only changed in the dataset.
    auto fresh = openTable("regs");
    ASSERT_TRUE(fresh->gotoRowId(row));
    EXPECT_EQ(fresh->fieldByName("studyord1").asInteger(), 1003003);
    EXPECT_EQ(fresh->fieldByName("studyord2").asInteger(), 1003000);
    EXPECT_EQ(fresh->fieldByName("studyord3").asInteger(), 0);

    // A zero is passed over; codes already done are never marked twice.
    ASSERT_TRUE(fresh->edit());
    fresh->fieldByName("studyord3").setInteger(0);
    fresh->fieldByName("studyord4").setInteger(999999);
    fresh->fieldByName("studyord5").setInteger(12);
    ASSERT_TRUE(fresh->post());
    EXPECT_EQ(markNextStudyOrder(*fresh, row), 999999);
    EXPECT_EQ(markNextStudyOrder(*fresh, row), 12);
    EXPECT_EQ(markNextStudyOrder(*fresh, row), 0);
    EXPECT_EQ(fresh->fieldByName("studyord4").asInteger(), 1999999);
    // No row, no mark.
    EXPECT_EQ(markNextStudyOrder(*fresh, 0), 0);
    EXPECT_EQ(markNextStudyOrder(*fresh, row + 1000), 0);
}

// Two accounts differ only in the case of the user name and have different passwords, so each pair
// must reach only its own row.
TEST_F(StudyTest, SignInIsExactAndCaseSensitiveAndVerifiesTheHash) {
    auto regs = openTable("regs");
    ASSERT_EQ(registerParticipant(*regs, participant("1111", "0001", "AAA", 150, "Anna", "first")),
              RegisterResult::Stored);
    ASSERT_EQ(registerParticipant(*regs, participant("1111", "0002", "AAA", 151, "anna", "second")),
              RegisterResult::Stored);
    struct Case {
        const char *user, *password, *sid; // sid "": refused
    };
    // An empty sid means refused. The default experimenter account signs in to the reserved row
    // with sid "1". Case changes and a trailing space in either field are refused.
    const Case cases[] = {
        {"Anna", "first", "11110001"}, {"anna", "second", "11110002"},
        {"anna", "first", ""},         {"Anna", "second", ""},
        {"ANNA", "first", ""},         {"Anna", "First", ""},
        {"Anna ", "first", ""},        {"", "", ""},
        {"kelpo", "tovlim", "1"},
    };
    for (const auto &c : cases) {
        // The dataset is moved to its last row first, so the test can show that a refusal leaves
        // the current row where it was.
        regs->last();
        const qint64 before = regs->rowId();
        const bool ok = signIn(*regs, c.user, c.password);
        EXPECT_EQ(ok, *c.sid != 0) << c.user << "/" << c.password;
        if (ok)
            EXPECT_EQ(contextOfCurrentRow(*regs).sid, c.sid) << c.user;
        else
            EXPECT_EQ(regs->rowId(), before) << c.user << ": a refusal leaves the current row";
    }
    // The comma operator runs signIn first, then reads the context from the row it moved to.
    const ParticipantContext c = (signIn(*regs, "anna", "second"), contextOfCurrentRow(*regs));
    EXPECT_EQ(c.sida, "AAA");
    // program is progt as text, and userwhere keeps its registration default of "0".
    EXPECT_EQ(c.program, "151");
    EXPECT_EQ(c.userwhere, "0");
    EXPECT_EQ(c.rowId, regs->rowId());
}

// isExperimenterAccount compares both fields case-sensitively against the settings. The default
// pair works only until the settings change, and a blank password setting matches no sign-in.
TEST_F(StudyTest, ExperimenterAccountComesFromTheSettings) {
    EXPECT_TRUE(isExperimenterAccount("kelpo", "tovlim"));
    for (auto [user, password] :
         {std::pair{"kelpo", "Tovlim"}, {"Kelpo", "tovlim"}, {"test", "test"}, {"", ""}})
        EXPECT_FALSE(isExperimenterAccount(user, password)) << user;
    setSetting(db::kExperimenterUserKey, "lead");
    setSetting(db::kExperimenterPasswordKey, "s3cret");
    EXPECT_TRUE(isExperimenterAccount("lead", "s3cret"));
    EXPECT_FALSE(isExperimenterAccount("kelpo", "tovlim"));
    setSetting(db::kExperimenterPasswordKey, "");
    EXPECT_FALSE(isExperimenterAccount("lead", "")); // a blanked password opens nothing
}
