#pragma once
// The video memory survey: the list files of a training set, training and
// phase, found in the program folder without regard to case (they come from
// another system); the run that plays each video and asks about it; and the
// ".out" protocol, appended and flushed after each part. No widget: the form
// plays, asks and shows what the presenter is told.
#include "tasks/kit/taskpresenter.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vesk::videos {

constexpr const char *kInstruction = "inst.txt";
constexpr const char *kClosingInstruction = "inst2.txt";
constexpr const char *kProtocolSuffix = ".out";
constexpr const char *kAnswerDefault = "??";
constexpr const char *kHeaderRule =
    "-------------------category list for this subject ---------------------------- ";

struct Settings {
    QString name = QStringLiteral("Name");
    QString number = QStringLiteral("999");
    QString phase = QStringLiteral("1"); // "1" encoding, anything else test
    int listIntervalMs = 15000;
    int itemIntervalMs = 1000;
    int set = -1;      // 0 ... 2, -1 none chosen
    int training = -1; // 0 positive, 1 negative, 2 neutral, -1 none
    bool encoding() const { return phase.trimmed() == QLatin1String("1"); }
};

struct ListNames {
    QString videos;
    QString questions; // empty in the test phase
};
// Which list files a set, training and phase use; nothing when no set or training is chosen.
std::optional<ListNames> listNames(const Settings &s);

// The file of that name in folder, matched without regard to case; "" when none.
QString findFile(const QString &folder, const QString &name);
// The lines of a text file found without regard to case; error names the file.
bool readLines(const QString &folder, const QString &name, QStringList &lines, QString &error);

// A protocol file name may not leave the program folder.
bool safeProtocolName(const QString &name);

QString protocolHeader(const Settings &s, const QStringList &videos);

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFileName(const QString &text) = 0;
    // Plays one video to its end; false with the player's error.
    virtual bool play(const QString &path, QString &error) = 0;
    // The question box after a video: the typed answer, or nothing when cancelled.
    virtual std::optional<QString> ask(const QString &title, const QString &prompt, const QString &value) = 0;
    // Protocol text, written and flushed at once.
    virtual bool write(const QString &text) = 0;
    virtual void showInstruction(const QString &text, bool visible) = 0;
};

struct RunResult {
    int played = 0;
    QString error; // empty when every video played
};
// Plays every video of the list in turn; each answer goes on its item's line as
// "number,answer". The box is titled by the question file's line of that video,
// or, where there is none (the test phase), by the video's file name.
RunResult run(Presenter &p, const Settings &s, const QString &folder, const QStringList &videos,
              const QStringList &questionFiles, const QString &closingText);

} // namespace vesk::videos
