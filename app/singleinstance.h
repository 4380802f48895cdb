#pragma once
// One running copy per program folder. The guard is an advisory lock on a file in
// the program folder: the system drops it when its holder exits or crashes, so a
// guard can never go stale, and copies in different folders never meet.
#include <QList>
#include <QString>

class QLocalServer;

namespace vesk {

class InstanceGuard {
  public:
    explicit InstanceGuard(const QString &programFolder);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    enum class State { Held, HeldByOther, Unavailable };
    State tryAcquire();
    // Keeps trying for up to timeoutMs; true once held.
    bool acquireWithin(int timeoutMs);
    bool held() const { return fd_ >= 0 && held_; }
    // Process id written by the copy that holds the guard; 0 if unknown.
    qint64 holderPid() const;
    QString lockFilePath() const { return path_; }
    // Why the guard is unavailable: the system's reason for the last failure.
    int lastErrno() const { return errno_; }

  private:
    QString path_;
    int fd_ = -1;
    bool held_ = false;
    int errno_ = 0;
};

// The message for a program folder where the guard cannot be made; names the
// folder and the reason.
QString unusableFolderMessage(const QString &folder, int error);

// Ends, politely first (SIGTERM, a grace period, then SIGKILL), those candidates
// whose program file is named exeFileName (letter case ignored, bare file name or
// full path). Returns nonzero when the last matching process was ended, 0 when none
// matched or it could not be ended.
int KillTask(const QString &ExeFileName, const QList<qint64> &candidates, int graceMs = 3000);
// The program file of a running process ("" if unknown).
QString processProgramPath(qint64 pid);

// Asks the running copy of this program folder to bring its window to the front.
void RestoreWindow(const QString &aFormName);
// Answers RestoreWindow requests for this program folder.
QLocalServer *listenForRestore(const QString &aFormName);

// Start-up step 2: the guard, the question and the take-over. Returns the guard
// for the process to keep until it ends: held, or not held when the participant
// chose to run beside another copy (Cancel). Returns nullptr, after a message
// naming the folder and the reason, when the program folder cannot hold the
// guard (missing or not writable): start-up ends.
//
// On OK the copy that holds the guard is ended; a copy that has already gone (or
// goes meanwhile) lets this copy take the guard at once. "App not closed" comes
// only when a copy still holds the guard after being ended, and the question is
// then asked again.
InstanceGuard *runSingleInstanceGuard();

} // namespace vesk
