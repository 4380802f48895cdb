/*
 * Keeps participant accounts in a "regs" dataset without any widget. Registration codes are parsed
 * and checked, and new rows are checked again before they are appended with their defaults.
 * Sign-in looks up a row by exact user name and verifies the stored hash. Leaving marks one
 * study-order code as done. The experimenter account comes from the settings rather than from
 * regs, and it is tied to one reserved row.
 */
#include "curriculum/registration.h"

#include "app/kelpounit.h"
#include "app/settings.h"
#include "curriculum/staffaccess.h"
#include "data/dataset.h"
#include "data/study.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vesk::signin {

namespace {

// Exactly four ASCII digits after trimming, returned as a number: " 0042 " gives 42, while "42",
// "12345" and "12a4" give nothing; boxes 0042 and 0100 then make participant number 420100.
std::optional<int> fourDigits(const QString &text) {
    const QString t = text.trimmed();
    if (t.size() != 4) return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return t.toInt();
}

// Matches slot-count column names such as s3t12N; s3t12 and xs3t12N do not match.
bool isSlotCount(const QString &column) {
    // s<session>t<slot>N
    static const QRegularExpression pattern(QStringLiteral("^s\\d+t\\d+N$"));
    return pattern.match(column).hasMatch();
}

// The reserved experimenter row is identified by the experimenter sid and sida constants, not by
// its user name.
bool isReservedExperimenterRow(db::Dataset &regs) {
    return regs.fieldByName(QStringLiteral("sid")).asInteger() == db::kExperimenterSid &&
           regs.fieldByName(QStringLiteral("sida")).asString() == QLatin1String(db::kExperimenterSida);
}

} // namespace

bool isHint(const QString &text) {
    return text == QLatin1String(kHint);
}

CodeCheck checkRegistrationCode(const QString &first, const QString &second, const QString &site,
                                const QString &program) {
    CodeCheck r;
    bool ok = false;
    const int prog = program.trimmed().toInt(&ok);
    // The programme box is checked first, so a bad programme is reported even when the code boxes
    // are also wrong.
    if (!ok || prog < kMinimumProgram) {
        r.message = QStringLiteral("The last code in the last box is not  - Try again");
        r.caption = QStringLiteral("Open Error");
        return r;
    }
    const auto a = fourDigits(first), b = fourDigits(second);
    if (!a || !b) {
        r.message = QStringLiteral("Each of the two code boxes takes exactly four digits (0-9) - Try again");
        r.caption = QStringLiteral("Registration code");
        return r;
    }
    const QString letters = site.trimmed().toUpper();
    // A negative result from sidaconvertonum is taken as a rejected site.
    if (sidaconvertonum(letters) < 0) {
        r.message = QStringLiteral("The site box takes exactly three letters A-Z - Try again");
        r.caption = QStringLiteral("Registration code");
        return r;
    }
    r.code = RegistrationCode{*a, *b, letters, prog};
    return r;
}

std::optional<int> groupProgram(int cohort, int place) {
    // Outside the table there is no entry to read; inside it, a nonzero entry selects 3063 and
    // zero selects 3062.
    if (cohort < 1 || cohort > 200 || place < 1 || place > 10) return std::nullopt;
    return ranarrayAt(cohort, place) != 0 ? 3063 : 3062;
}

RegisterResult checkNewParticipant(db::Dataset &regs, const RegistrationCode &code, const QString &userName) {
    if (userName.isEmpty() || userName.size() > kUserNameLength || isHint(userName))
        return RegisterResult::BadUserName;
    // The dataset is opened on demand; if it cannot be opened, the check reports Failed rather
    // than a refusal.
    if (!regs.isOpen() && !regs.open()) return RegisterResult::Failed;
    // The configured experimenter name is refused before regs is searched, whatever the rows hold.
    if (userName == experimenterUserName()) return RegisterResult::UserNameInUse;
    // Uniqueness is on the pair of number and site: 0001/0002 with site ABC and 0001/0002 with
    // site ABD are two participants.
    if (regs.locate({QStringLiteral("sid"), QStringLiteral("sida")}, {code.participantNumber(), code.site}))
        return RegisterResult::CodeInUse;
    if (regs.locate(QStringLiteral("username"), userName)) return RegisterResult::UserNameInUse;
    return RegisterResult::Stored;
}

RegisterResult registerParticipant(db::Dataset &regs, const NewParticipant &p) {
    // The checks run again here because rows may have been added since the form's own check; any
    // result other than Stored is passed on unchanged.
    const RegisterResult check = checkNewParticipant(regs, p.code, p.userName);
    if (check != RegisterResult::Stored) return check;
    // The password is checked only after the code and name, so conflicts are reported first.
    if (p.password.isEmpty() || isHint(p.password)) return RegisterResult::BadPassword;
    const QString hash = db::hashPassword(p.password);
    // An empty hash is treated as a hashing failure, and no row is appended.
    if (hash.isEmpty() || !regs.append()) return RegisterResult::Failed;
    auto set = [&regs](const QString &column) -> db::Field & { return regs.fieldByName(column); };
    set(QStringLiteral("sid")).setFloat(static_cast<double>(p.code.participantNumber()));
    set(QStringLiteral("sida")).setString(p.code.site);
    set(QStringLiteral("tdate")).setString(db::dateTimeText(QDateTime::currentDateTime()));
    set(QStringLiteral("username")).setString(p.userName);
    set(QStringLiteral("password")).setString(hash);
    set(QStringLiteral("veskver")).setFloat(p.veskver);
    set(QStringLiteral("progt")).setFloat(p.code.program);
    // Flags and counters start at 0; of t1..t13, only t1 starts at 1.
    for (const char *zero : {"update", "userwhere", "wmhave", "imphave", "dphave", "assessord"})
        set(QLatin1String(zero)).setInteger(0);
    for (int n = 1; n <= 13; ++n)
        set(QStringLiteral("t%1").arg(n)).setInteger(n == 1 ? 1 : 0);
    // Slot-count columns are found by their name pattern, so every sNtMN column that regs has is
    // zeroed, however many sessions there are.
    for (const db::Column &c : regs.columns())
        if (isSlotCount(c.name)) set(c.name).setInteger(0);
    for (int n = 1; n <= 5; ++n)
        set(QStringLiteral("studyord%1").arg(n)).setInteger(0);
    // Only this programme gets a preset order of 3003 and then 3000; studyord3..5 stay 0, which
    // markNextStudyOrder skips.
    if (p.code.program == kStudyOrderProgram) {
        set(QStringLiteral("studyord1")).setInteger(3003);
        set(QStringLiteral("studyord2")).setInteger(3000);
    }
    for (int n = 1; n <= 12; ++n) {
        set(QStringLiteral("s%1t1").arg(n)).setString(QStringLiteral("Faces"));
        set(QStringLiteral("s%1t5").arg(n)).setString(QStringLiteral("Train attention"));
    }
    // A failed post cancels the appended row, so no partial participant remains.
    if (!regs.post()) {
        regs.cancel();
        return RegisterResult::Failed;
    }
    return RegisterResult::Stored;
}

bool signIn(db::Dataset &regs, const QString &userName, const QString &password) {
    if (userName.isEmpty() || isHint(userName) || isHint(password)) return false;
    if (!regs.isOpen() && !regs.open()) return false;
    // The current row is saved so a refusal can return to it; 0 means there is no row to go back
    // to.
    const qint64 before = regs.rowId();
    const auto refuse = [&] {
        if (before != 0) regs.gotoRowId(before);
        return false;
    };
    // Experimenter credentials are checked against the settings before any name lookup, and they
    // lead only to the reserved row.
    if (isExperimenterAccount(userName, password)) {
        if (!regs.locate({QStringLiteral("sid"), QStringLiteral("sida")},
                         {db::kExperimenterSid, QLatin1String(db::kExperimenterSida)}))
            return refuse();
        db::Field &name = regs.fieldByName(QStringLiteral("username"));
        // If the settings name has changed, the stored name is updated to it; a failed edit or
        // post keeps the old name but still signs in.
        if (name.asString() != userName && regs.edit()) { // the row follows a changed account
            name.setString(userName);
            if (!regs.post()) regs.cancel();
        }
        return true;
    }
    if (!regs.locate(QStringLiteral("username"), userName)) return false;
    // The reserved row never signs in through a stored password, even when its name and hash would
    // match.
    if (!isReservedExperimenterRow(regs) &&
        db::verifyPassword(regs.fieldByName(QStringLiteral("password")).asString(), password))
        return true;
    return refuse();
}

QString experimenterUserName() {
    return settingText(QLatin1String(db::kExperimenterUserKey), QLatin1String(db::kDefaultExperimenterUser));
}

bool isExperimenterAccount(const QString &userName, const QString &password) {
    const QString user = experimenterUserName();
    const QString secret = settingText(QLatin1String(db::kExperimenterPasswordKey),
                                       QLatin1String(db::kDefaultExperimenterPassword));
    // An empty configured name turns the experimenter account off.
    return !user.isEmpty() && userName == user && staff::sameSecret(password, secret);
}

ParticipantContext contextOfCurrentRow(db::Dataset &regs) {
    ParticipantContext c;
    c.sid = regs.fieldByName(QStringLiteral("sid")).asString();
    c.sida = regs.fieldByName(QStringLiteral("sida")).asString();
    c.program = regs.fieldByName(QStringLiteral("progt")).asString();
    c.userwhere = regs.fieldByName(QStringLiteral("userwhere")).asString();
    c.rowId = regs.rowId();
    return c;
}

qint64 markNextStudyOrder(db::Dataset &regs, qint64 rowId) {
    // Row 0 means nobody signed in; a row that cannot be reached also gives 0.
    if (rowId == 0 || (!regs.isOpen() && !regs.open()) || !regs.gotoRowId(rowId)) return 0;
    for (int n = 1; n <= 5; ++n) {
        db::Field &f = regs.fieldByName(QStringLiteral("studyord%1").arg(n));
        bool ok = false;
        const qint64 code = f.asString().toLongLong(&ok);
        // Unparsable, zero, negative and already-done codes are skipped: 3003 becomes 1003003 and
        // is skipped on the next call, which then marks 3000.
        if (!ok || code <= 0 || code >= kStudyOrderDone) continue;
        f.setInteger(code + kStudyOrderDone);
        if (!regs.post()) {
            regs.cancel();
            return 0;
        }
        return code;
    }
    return 0;
}

QString resolutionWarning(const QSize &screen) {
    // Both sides must reach the minimum, so 1280 x 720 warns because of its height.
    if (screen.width() >= 1280 && screen.height() >= 750) return {};
    return QStringLiteral(
               "Your screen resolution is %1 by %2\nPlease make sure the resolution is at least 1280 X 750.")
        .arg(screen.width())
        .arg(screen.height());
}

} // namespace vesk::signin
