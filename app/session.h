#pragma once
// Who is signed in, as one value: the participant, the programme, the hub's
// current session number, the program version, and the experimenter and
// developer modes. Sign-in and the hub set it; engines, the run record, the
// export and the tests read it. The sign-in form's hidden labels mirror it.
#include <QDateTime>
#include <QString>

namespace vesk {

inline constexpr const char *kProgramVersion = "15.56";

struct Session {
    QString sid;       // participant number as text ("" before a sign-in)
    QString sida;      // three site letters
    int programme = 0; // programme number
    int session = -1;  // the hub's current session number (cusession)
    QString version = QString::fromLatin1(kProgramVersion);
    QString userwhere;         // where the participant left the curriculum
    bool experimenter = false; // signed in with the experimenter account
    bool developer = false;    // the developer form is open
    // "Now" as a session sees it (the wall clock; a test may pin it).
    QDateTime now() const { return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime(); }
    QDateTime fixedNow;
    bool signedIn() const { return !sid.isEmpty(); }
};

const Session &session();
// Replaces the whole value (sign-in, sign-out, tests).
void setSession(const Session &s);
// The hub's current session number changes as the participant moves on.
void setSessionNumber(int number);
void setProgramme(int programme);
void setDeveloperMode(bool on);

// The hub's `cusession`: an int that is the session's number.
class SessionNumber {
  public:
    SessionNumber &operator=(int number) {
        setSessionNumber(number);
        return *this;
    }
    operator int() const { return session().session; }
};

// Called after every change, so the sign-in form's labels can mirror the value.
using SessionObserver = void (*)(const Session &);
void setSessionObserver(SessionObserver observer);

} // namespace vesk
