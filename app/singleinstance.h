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

  private:
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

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
// (held or not) for the process to keep until it ends.
InstanceGuard *runSingleInstanceGuard();

} // namespace vesk
