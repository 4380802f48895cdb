#pragma once
// Participant accounts in "regs" without any widget: checking a registration
// code, storing a new participant, signing in, the group-assignment draw, and
// marking the study order when a participant leaves.
//
// Passwords are stored as Argon2id hashes and verified; user names are unique and
// compared exactly as typed (case-sensitive).
#include <QSize>
#include <QString>
#include <optional>

namespace vesk::db {
class Dataset;
}

namespace vesk::signin {

inline constexpr int kMinimumProgram = 100;
inline constexpr int kGroupAssignmentProgram = 3080; // cohort and place decide the programme
inline constexpr int kStudyOrderProgram = 1000000;   // registers with a two-battery study order
inline constexpr int kUserNameLength = 20;           // size of "regs".username
inline constexpr qint64 kStudyOrderDone = 1000000;   // added to a study-order code once done
// What the user-name and password boxes show before anything is typed: a hint,
// never a user name, password or code.
inline constexpr const char *kHint = "????";
bool isHint(const QString &text);

// The registration code as the participant typed it, checked.
struct RegistrationCode {
    int first = 0;  // first four-digit box
    int second = 0; // second four-digit box
    QString site;   // three letters A-Z
    int program = 0;
    qint64 participantNumber() const { return qint64(first) * 10000 + second; }
};

struct CodeCheck {
    std::optional<RegistrationCode> code;
    QString message; // what is wrong, for a message box; empty when code is set
    QString caption; // caption of that message box
};

// Both code boxes must hold exactly four digits (otherwise 1/12345 and 2/2345
// would give one participant number), the site box three letters A-Z (small
// letters are taken as capitals), the programme box a whole number of at least 100.
CodeCheck checkRegistrationCode(const QString &first, const QString &second, const QString &site,
                                const QString &program);

// Programme of group assignment for cohort 1..200 and place 1..10: 3063 when the
// assignment table holds a nonzero entry, else 3062; nothing outside the table.
std::optional<int> groupProgram(int cohort, int place);

struct NewParticipant {
    RegistrationCode code;
    QString userName;
    QString password; // plain; only its hash is stored
    double veskver = 0;
};

enum class RegisterResult { Stored, CodeInUse, UserNameInUse, BadUserName, BadPassword, Failed };

// Whether regs may take this participant: code (number and site) and user name free
// (the experimenter account's name is never free), user name 1..20 characters and
// not the hint. Moves the current row only when a check finds a row.
RegisterResult checkNewParticipant(db::Dataset &regs, const RegistrationCode &code, const QString &userName);
// Checks again, then appends and posts the participant's row with every default;
// the new row is current afterwards. Failed: the row is cancelled, nothing stored.
RegisterResult registerParticipant(db::Dataset &regs, const NewParticipant &p);

// Locates the row of userName (exact) and verifies the password against its hash.
// On success that row is current; otherwise the current row is left where it was.
// The experimenter account is the one of the settings file alone: its credentials
// reach the reserved experimenter row (whose stored name follows the settings),
// and that row is reached by nothing else.
bool signIn(db::Dataset &regs, const QString &userName, const QString &password);

// The experimenter account of the settings file (defaults "kelpo" / "tovlim").
QString experimenterUserName();
bool isExperimenterAccount(const QString &userName, const QString &password);

// What the sign-in form keeps of the current row.
struct ParticipantContext {
    QString sid, sida, program, userwhere;
    qint64 rowId = 0;
};
ParticipantContext contextOfCurrentRow(db::Dataset &regs);

// Marks the first study-order code of row rowId that lies in 1..999999 as done
// (adds 1,000,000) and posts. Returns the code marked, 0 when none was open or the
// row is gone. The row becomes current.
qint64 markNextStudyOrder(db::Dataset &regs, qint64 rowId);

// The warning shown for a screen smaller than 1280 x 750; empty when it is large enough.
QString resolutionWarning(const QSize &screen);

} // namespace vesk::signin
