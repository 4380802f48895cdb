#include "curriculum/dryrun.h"

#include "analysis/analysiscli.h"
#include "analysis/analysiscore.h"
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/rng.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/exportupload.h"
#include "curriculum/hublogic.h"
#include "curriculum/launchtable.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/runrecord.h"
#include "data/study.h"
#include "markers/taskmarkers.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/posform.h"
#include "tasks/kit/scriptedinput.h"
#include "tasks/kit/taskform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace vesk::dryrun {

namespace {

constexpr int kFirstSid = 90000000; // simulated participants: 90000001, 90000002, ...
constexpr const char *kFirstSidText = "9000";
constexpr const char *kSiteLetters = "DRY";
constexpr int kSameButtonLimit = 40; // presses of one button before others are tried
constexpr double kShiftMs = 180;     // reaction times: shift + log-normal
constexpr double kLogMedianMs = 320;
constexpr double kLogSigma = 0.45;

// Captions of the buttons (and choices, such as "New Game") a participant presses to go on.
const QRegularExpression
    kGoOn(QStringLiteral("^\\s*(start|begin|continue|next|done|ok|okay|ready|go|"
                         "finish|submit|click when ready|click for next|new game|new words|yes)"),
          QRegularExpression::CaseInsensitiveOption);
// Presses on an unchanged screen during a run before the participant looks for a way on.
constexpr int kStuckPresses = 25;
// Presses on a task form that offers nothing to start it before it counts as waiting for
// the experimenter: enough that a start key among the answer keys is met by then.
constexpr int kExperimenterPresses = 200;
// The tables the export carries besides the runs' trial lines, and their tags in it.
const std::map<QString, QString> kExportedTables = {
    {QStringLiteral("vidrate"), QStringLiteral("assess")},
    {QStringLiteral("summary"), QStringLiteral("anssummary")},
    {QStringLiteral("crtsummary"), QStringLiteral("crtsummary")},
    {QStringLiteral("dpsummary"), QStringLiteral("dpsummary")}};
// On a page with nothing to answer, the way back a participant takes after reading it.
const QRegularExpression kWayBack(QStringLiteral("^\\s*(back to|return to|close|finish|exit)"),
                                  QRegularExpression::CaseInsensitiveOption);
constexpr int kReadingPresses = 6; // presses on such a page before leaving it

// Buttons a participant leaves alone (they leave the task or open tools).
const QRegularExpression kLeaveAlone(QStringLiteral("(exit|quit|close|cancel|back|delete|reset|save|load|"
                                                    "export|download|upload|open|print|instructions|new set|"
                                                    "experimenter|researcher|reseacher)"),
                                     QRegularExpression::CaseInsensitiveOption);

// The keys a simulated participant answers with, per task form; "dryrun/keys/<form>" in the
// settings (key names, comma separated) replaces a form's entry.
const std::map<QString, QString> kResponseKeys = {
    {QStringLiteral("posForm"), QStringLiteral("Left,Right,Comma,Slash")},
    // The stop-signal task is answered with a held chord: Ctrl with Right, Alt with Left.
    {QStringLiteral("stopsignalform"), QStringLiteral("Ctrl+Right,Alt+Left,Right,Left")},
};
const QString kDefaultKeys = QStringLiteral("Left,Right,Comma,Slash,Space,1,2,3,4,5,Z,M,Return");

QList<QKeyCombination> responseKeys(const QString &form) {
    const auto it = kResponseKeys.find(form);
    const QString names = settingText(QStringLiteral("dryrun/keys/") + form,
                                      it == kResponseKeys.end() ? kDefaultKeys : it->second);
    QList<QKeyCombination> keys;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QKeySequence k = QKeySequence::fromString(name.trimmed());
        if (!k.isEmpty()) keys << k[0];
    }
    return keys.isEmpty() ? QList<QKeyCombination>{QKeyCombination(Qt::Key_Return)} : keys;
}

class SimulatedParticipant {
  public:
    explicit SimulatedParticipant(quint32 seed) : rng_(seed) {}
    double reactionMs() {
        std::normal_distribution<double> z(0.0, 1.0);
        return kShiftMs + kLogMedianMs * std::exp(kLogSigma * z(rng_));
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

  private:
    std::mt19937 rng_;
};

bool copyStudy(const QString &from, const QString &to, QString *error) {
    if (!QDir().mkpath(to)) {
        *error = QStringLiteral("cannot create %1").arg(to);
        return false;
    }
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::NoSymLinks);
    if (!QFileInfo::exists(QDir(from).filePath(QLatin1String(db::kMainFile)))) {
        *error = QStringLiteral("%1 holds no study (no %2)").arg(from, QLatin1String(db::kMainFile));
        return false;
    }
    for (const QFileInfo &f : files) {
        if (f.suffix() == QLatin1String("cdat")) continue; // exports of real participants stay behind
        const QString target = QDir(to).filePath(f.fileName());
        QFile::remove(target);
        if (!QFile::copy(f.absoluteFilePath(), target)) {
            *error = QStringLiteral("cannot copy %1").arg(f.fileName());
            return false;
        }
        QFile::setPermissions(target, f.permissions());
    }
    return true;
}

// A key as the platform delivers it: to the focused control of the form.
void sendKey(QWidget *form, QKeyCombination key) {
    kit::sendKey(form->focusWidget() ? form->focusWidget() : form, key.key(), key.keyboardModifiers());
}

// A task form in the middle of its run answers keys; elsewhere a participant presses buttons.
bool inRun(QWidget *form) {
    if (auto *game = dynamic_cast<TPosform *>(form)) return game->taskRunning();
    auto *task = dynamic_cast<kit::TaskForm *>(form);
    return task && task->run().running();
}

bool shown(const QWidget *w) {
    return w->isVisible() && w->isEnabled();
}

// A button answered with the mouse buttons, its caption naming both ("YES (left) or NO (right)").
bool answerPad(const QAbstractButton *b) {
    return b->text().contains(QLatin1String("left"), Qt::CaseInsensitive) &&
           b->text().contains(QLatin1String("right"), Qt::CaseInsensitive);
}

// The study's tables that hold rows of participants (a "sid" column), "regs" and "assess" aside.
QStringList participantTables(db::Database &database) {
    QStringList out;
    for (const QString &table : database.tableNames()) {
        if (table == QLatin1String("regs") || table == QLatin1String("assess") ||
            table == QLatin1String(db::kTrialJournal))
            continue;
        for (const db::Column &c : database.columns(table))
            if (c.name.compare(QLatin1String("sid"), Qt::CaseInsensitive) == 0) out << table;
    }
    return out;
}

// The captions of the visible, enabled buttons of a form: what a participant can press.
QStringList buttonsOnScreen(QWidget *form) {
    QStringList out;
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && !b->text().trimmed().isEmpty())
            out << QStringLiteral("\"%1\"").arg(b->text().simplified());
    return out;
}

// What the participant sees, reduced to a number: the visible controls and their texts.
size_t screenFingerprint(QWidget *form) {
    size_t h = 0;
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        mix(std::hash<const void *>{}(w));
        if (auto *l = qobject_cast<QLabel *>(w)) mix(qHash(l->text()));
        if (auto *b = qobject_cast<QAbstractButton *>(w)) mix(qHash(b->text()));
    }
    return h;
}

// What one export holds: its trial lines and the rows of the tables it carries.
struct ExportCounts {
    bool read = false;
    QString error;
    int trialLines = 0;
    int carriedRows = 0;
};

ExportCounts countExport(const QString &path) {
    ExportCounts c;
    QString text;
    analysis::AnalysisCore core;
    if (!core.readFile(path, text, c.error)) return c;
    c.read = true;
    std::set<QString> tags;
    for (const auto &[table, tag] : kExportedTables)
        tags.insert(tag);
    for (QStringView line : analysis::splitLines(text)) {
        if (line == u"REGS") break; // the enciphered registration lines follow
        if (line.trimmed().isEmpty()) continue;
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() >= 2 && tags.count(fields[1].toString()))
            ++c.carriedRows; // position, tag, the row
        else
            ++c.trialLines; // the runs' lines, in the layout of their task
    }
    return c;
}

// Lines of a run's trial memo, as the report and the export count them.
int memoLines(const QString &faces) {
    return int(faces.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts).size());
}

class Walk {
  public:
    Walk(const Options &o, Report &r) : options_(o), report_(r) {}
    bool prepare(QString *error);
    void participant(int programme, int k, int number);
    void checkFigures(int programme);
    void checkExportCount();
    void analyse();
    // The programmes the hub can dispatch with what this study holds; the others with why not.
    QList<int> dispatchable(QStringList *skipped);

  private:
    bool signIn(SessionOutcome &s, const QString &user);
    void sitting(SessionOutcome &s);
    void closeHub(SessionOutcome &s);
    TaskOutcome launch(const QString &button, const std::function<void()> &press, SessionOutcome &s);
    void act(QWidget *form, TaskOutcome &t);
    bool pressGoOn(QWidget *form, bool withChoices);
    QWidget *formOnScreen() const;
    int countRows(const QString &table, const QString &extra = {});
    int summaryRows();
    int exportedRows();
    db::Database &database() { return *DBform->ABSDatabase1; }

    const Options &options_;
    Report &report_;
    ScopedVirtualClock clock_;
    SimulatedParticipant who_{1};
    QString sid_;
    QStringList *boxes_ = nullptr; // boxes met are recorded here
    int markers_ = 0;
    bool programEnded_ = false;  // the thanks form ended the program
    std::set<QWidget *> filled_; // text boxes typed into
    std::map<QAbstractButton *, int> presses_;
    std::map<QWidget *, int> idle_; // presses on a form with nothing to answer
    size_t lastScreen_ = 0;
    int sameScreen_ = 0;   // presses since the screen last changed
    bool runSeen_ = false; // the launched task began a run
    QStringList exportsSeen_;
    int baselineLines_ = 0, baselineRows_ = 0; // what the study held before the walk
};

bool Walk::prepare(QString *error) {
    setHomeDir(QDir(options_.outDir).filePath(QStringLiteral("study")));
    createForms();
    if (!DBform || !DBform->ABSDatabase1->isConnected()) {
        *error = QStringLiteral("the copied study could not be opened");
        return false;
    }
    for (const auto &e : createdForms())
        if (e.instance) e.instance->hide();
    // What the study holds already leaves in every export too.
    db::foldTrialJournal(database());
    db::Dataset runs;
    runs.setDatabase(&database());
    runs.setTableName(QStringLiteral("assess"));
    db::QuietScope quiet(runs);
    if (runs.open())
        for (runs.first(); !runs.eof(); runs.next())
            baselineLines_ += memoLines(runs.fieldByName(QStringLiteral("faces")).asString());
    for (const auto &[table, tag] : kExportedTables) {
        db::Dataset rows;
        rows.setDatabase(&database());
        rows.setTableName(table);
        db::QuietScope quietRows(rows);
        if (rows.open()) baselineRows_ += rows.recordCount();
    }
    pinSeed(options_.seed);
    lessons->connectionTest = options_.upload ? std::function<bool()>([] { return vesk::upload::isOnline(); })
                                              : std::function<bool()>([] { return false; });
    // The program ending is the end of the sitting; the walk goes on with the next one.
    Thanks->endProgram = [this] { programEnded_ = true; };
    markers::setMarkerObserver([this](markers::MarkerKind, const QString &) { ++markers_; });
    ui::setResponder([this](const ui::Request &r) {
        const bool fileDialog =
            r.kind == ui::Kind::OpenFile || r.kind == ui::Kind::SaveFile || r.kind == ui::Kind::Directory;
        if (boxes_)
            *boxes_ << (fileDialog          ? QStringLiteral("file dialog \"%1\" (cancelled)").arg(r.title)
                        : r.title.isEmpty() ? r.text
                                            : r.title + QStringLiteral(": ") + r.text);
        ui::Answer a;
        if (fileDialog) return ui::Answer::cancel(); // a participant picks no files
        if (r.kind == ui::Kind::Input)
            return ui::Answer::withText(r.value.isEmpty() ? QStringLiteral("dry") : r.value);
        if (r.buttons.testFlag(QMessageBox::Yes)) return ui::Answer::yes();
        return a;
    });
    return true;
}

QList<int> Walk::dispatchable(QStringList *skipped) {
    QList<int> out;
    db::Dataset &exp = definitions();
    db::Dataset &lessonRows = *DBform->ABSTable4;
    if (!lessonRows.isOpen()) lessonRows.open();
    // Curriculum programmes lead through their sessions when the study holds their lesson row.
    for (int p = 150; p <= 159; ++p) {
        if (readyLaunchFor(p)) continue; // walked below, with the ready table
        if (lessonRows.locate(QStringLiteral("sid"), p * 10)) out << p;
    }
    for (const ReadyLaunch &r : readyLaunchTable()) {
        QStringList missing;
        for (const QString &name : r.definitions)
            if (!exp.locate(QStringLiteral("name"), name, db::Match::Prefix)) missing << name;
        const bool curriculum = hub::isCurriculum(r.program);
        if (curriculum && !lessonRows.locate(QStringLiteral("sid"), r.program * 10)) {
            *skipped << QStringLiteral("programme %1: the study holds no lesson row for it").arg(r.program);
            continue;
        }
        // A programme drawing among several definitions is walked when the study holds any
        // of them: a missing one is then a fault a participant meets.
        if (!r.definitions.isEmpty() && missing.size() == r.definitions.size()) {
            *skipped << QStringLiteral("programme %1: the study holds none of its definitions (%2)")
                            .arg(r.program)
                            .arg(r.definitions.join(QStringLiteral(", ")));
            continue;
        }
        out << r.program;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QWidget *Walk::formOnScreen() const {
    // The last created form shown: task forms come after the hub and the sign-in form.
    QWidget *found = nullptr;
    for (const auto &e : createdForms())
        if (e.instance && e.instance->isVisible() && e.instance != static_cast<QWidget *>(DBform))
            found = e.instance;
    return found;
}

int Walk::countRows(const QString &table, const QString &extra) {
    db::Dataset t;
    t.setDatabase(&database());
    t.setTableName(table);
    db::QuietScope quiet(t);
    if (!t.open()) return 0;
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(QStringLiteral("sid")).asString().section(QLatin1Char('.'), 0, 0) == sid_ &&
            (extra.isEmpty() || !t.fieldByName(extra).isNull()))
            ++n;
    return n;
}

int Walk::summaryRows() {
    int n = 0;
    for (const QString &table : participantTables(database()))
        n += countRows(table);
    return n;
}

int Walk::exportedRows() {
    int n = 0;
    for (const auto &[table, tag] : kExportedTables)
        n += countRows(table);
    return n;
}

void Walk::participant(int programme, int k, int number) {
    who_ = SimulatedParticipant(options_.seed * 7919u + quint32(number));
    sid_ = QString::number(kFirstSid + number);
    const QString user = QStringLiteral("dry%1").arg(number);
    // The registration the study's code would give: the participant's row with its programme.
    db::Dataset &regs = *DBform->ABSTable7;
    if (!regs.isOpen()) regs.open();
    regs.append();
    regs.fieldByName(QStringLiteral("sid")).setInteger(kFirstSid + number);
    regs.fieldByName(QStringLiteral("sida")).setString(QLatin1String(kSiteLetters));
    regs.fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    regs.fieldByName(QStringLiteral("veskver")).setFloat(QString::fromLatin1(kProgramVersion).toDouble());
    regs.fieldByName(QStringLiteral("username")).setString(user);
    regs.fieldByName(QStringLiteral("password")).setString(db::hashPassword(user));
    regs.fieldByName(QStringLiteral("progt")).setInteger(programme);
    regs.fieldByName(QStringLiteral("t1")).setInteger(1);
    regs.post();

    const bool curriculum = hub::isCurriculum(programme);
    for (int n = 1; n <= (curriculum ? 12 : 1); ++n) {
        SessionOutcome s;
        s.programme = programme;
        s.participant = k;
        s.sid = sid_;
        s.sida = QLatin1String(kSiteLetters);
        s.session = n;
        if (options_.progress)
            options_.progress(QStringLiteral("programme %1, participant %2/%3, session %4")
                                  .arg(programme)
                                  .arg(k)
                                  .arg(options_.participants)
                                  .arg(n));
        if (!signIn(s, user)) {
            report_.sessions << s;
            break;
        }
        if (curriculum && !lessons->PageControl1->isTabVisible(
                              lessons->PageControl1->indexOf(lessons->SessionTabs[size_t(n - 1)]))) {
            if (n == 1) s.problem = QStringLiteral("the hub shows no session tab");
            closeHub(s); // a sitting with nothing open still ends with an export
            report_.sessions << s;
            break; // the programme opens no further session
        }
        sitting(s);
        closeHub(s);
        report_.sessions << s;
    }
}

bool Walk::signIn(SessionOutcome &s, const QString &user) {
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    if (programEnded_) Thanks->thnksuserwhere = 0; // the program was started again
    programEnded_ = false;
    Signin->show();
    Signin->UsernameE->setText(user);
    Signin->PasswordE->setText(user);
    Signin->ContinueB->click();
    if (!lessons->isVisible()) {
        s.problem = QStringLiteral("the sign-in did not reach the hub");
        return false;
    }
    return true;
}

void Walk::sitting(SessionOutcome &s) {
    if (hub::isCurriculum(s.programme)) {
        // The participant opens the session's tab and presses its buttons as they stand on it.
        QWidget *tab = lessons->SessionTabs[size_t(s.session - 1)];
        for (int slot = 0; slot < 5; ++slot) {
            if (!lessons->isVisible()) break;
            lessons->PageControl1->setCurrentWidget(tab);
            QPushButton *b = lessons->SessionButtons[size_t(s.session - 1)][size_t(slot)];
            if (!b || !b->isVisibleTo(tab) || !b->isEnabled()) continue;
            const QString label = QStringLiteral("Session %1: %2").arg(s.session).arg(b->text().simplified());
            s.tasks << launch(
                label, [b] { b->click(); }, s);
        }
        return;
    }
    // "Click when Ready" runs the next battery of the participant's study order: one press per
    // sitting, one more for each further programme of the order.
    db::Dataset &regs = *DBform->ABSTable7;
    int presses = 1;
    if (regs.locate(QStringLiteral("sid"), s.sid.toLongLong()))
        for (int i = 2; i <= 5; ++i)
            if (regs.fieldByName(QStringLiteral("studyord%1").arg(i)).asInteger() > 0) ++presses;
    for (int press = 0; press < presses && lessons->isVisible(); ++press) {
        s.tasks << launch(
            QStringLiteral("Click when Ready"), [] { lessons->ReadyB->click(); }, s);
        if (s.tasks.last().form.isEmpty() || !s.tasks.last().problem.isEmpty()) break;
    }
}

TaskOutcome Walk::launch(const QString &button, const std::function<void()> &press, SessionOutcome &) {
    TaskOutcome t;
    t.button = button;
    boxes_ = &t.boxes;
    const int runsBefore = countRows(QStringLiteral("assess"));
    const int finishedBefore = countRows(QStringLiteral("assess"), QStringLiteral("edate"));
    const int summaryBefore = summaryRows();
    const int exportedBefore = exportedRows();
    const int markersBefore = markers_;
    const double start = clock_->nowMs();
    filled_.clear();
    presses_.clear();
    idle_.clear();
    sameScreen_ = 0;
    lastScreen_ = 0;
    runSeen_ = false;

    press();
    QWidget *previous = lessons;
    QWidget *first = formOnScreen();
    if (first && first != static_cast<QWidget *>(lessons)) {
        t.form = first->objectName();
        t.definition = hub::lastLaunch().form == t.form ? hub::lastLaunch().definition : QString();
    } else if (!t.boxes.isEmpty() && t.boxes.last().startsWith(QLatin1String("file dialog"))) {
        // The launch asks for a file first (a word list): the experimenter's to choose.
        t.needsExperimenter = QStringLiteral("a file chosen first: %1").arg(t.boxes.last());
    } else {
        // Whatever the reason, a participant left on the hub after pressing does not know what to do.
        t.problem = QStringLiteral("nothing opened");
    }
    while (!t.form.isEmpty()) {
        QWidget *form = formOnScreen();
        if (!form) {
            if (programEnded_) {
                t.handover += QStringLiteral(" > (the program ends)");
            } else {
                t.problem = QStringLiteral("no window left on screen after %1").arg(previous->objectName());
            }
            break;
        }
        if (form != previous) {
            if (previous != static_cast<QWidget *>(lessons) || !t.handover.isEmpty())
                t.handover += (t.handover.isEmpty() ? QString() : QStringLiteral(" > ")) + form->objectName();
            previous = form;
        }
        if (form == static_cast<QWidget *>(lessons)) break;
        if (form == static_cast<QWidget *>(Signin)) {
            t.problem = QStringLiteral("ended at the sign-in form instead of the hub");
            break;
        }
        if ((clock_->nowMs() - start) / 60000.0 > options_.taskMinutes || t.steps >= options_.maxSteps) {
            t.problem =
                QStringLiteral("hang: still on %1 after %2 virtual minutes and %3 presses; on screen: %4")
                    .arg(form->objectName())
                    .arg((clock_->nowMs() - start) / 60000.0, 0, 'f', 1)
                    .arg(t.steps)
                    .arg(buttonsOnScreen(form).join(QStringLiteral(", ")));
            break;
        }
        act(form, t);
        ++t.steps;
        clock_->runFor(who_.reactionMs());
    }
    db::foldTrialJournal(database());
    t.runRows = countRows(QStringLiteral("assess")) - runsBefore;
    t.finishedRuns = countRows(QStringLiteral("assess"), QStringLiteral("edate")) - finishedBefore;
    t.summaryRows = summaryRows() - summaryBefore;
    t.exportedRows = exportedRows() - exportedBefore;
    t.markers = markers_ - markersBefore;
    t.minutes = (clock_->nowMs() - start) / 60000.0;
    if (t.runRows > 0) {
        db::Dataset a;
        a.setDatabase(&database());
        a.setTableName(QStringLiteral("assess"));
        db::QuietScope quiet(a);
        if (a.open()) {
            int seen = 0;
            for (a.last(); !a.bof() && seen < t.runRows; a.prior()) {
                if (a.fieldByName(QStringLiteral("sid")).asString().section(QLatin1Char('.'), 0, 0) != sid_)
                    continue;
                ++seen;
                t.trialLines += memoLines(a.fieldByName(QStringLiteral("faces")).asString());
            }
        }
    }
    if (t.problem.isEmpty() && !t.form.isEmpty() && t.runRows > t.finishedRuns)
        t.problem = QStringLiteral("a run was left without its end");
    // A definition the task refused is the study's fault, whatever else the walk saw.
    for (const QString &box : std::as_const(t.boxes))
        if (t.problem.isEmpty() && box.contains(QLatin1String("cannot be used:"))) {
            t.problem = QStringLiteral("the definition was refused: ") + box;
            t.needsExperimenter.clear();
        }
    if (t.problem.isEmpty() && t.needsExperimenter.isEmpty() && !t.definition.isEmpty() && t.runRows == 0)
        t.problem = QStringLiteral("the task stored no run");
    boxes_ = nullptr;
    return t;
}

// Presses the least pressed go-on button of the form (and, when asked, a go-on choice such
// as "New Game"); false when the form shows none.
bool Walk::pressGoOn(QWidget *form, bool withChoices) {
    QAbstractButton *best = nullptr;
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
        if (!shown(b) || qobject_cast<QCheckBox *>(b) || answerPad(b)) continue;
        if (qobject_cast<QRadioButton *>(b) && !withChoices) continue;
        if (kLeaveAlone.match(b->text()).hasMatch() || presses_[b] >= kSameButtonLimit) continue;
        if (kGoOn.match(b->text()).hasMatch() && (!best || presses_[b] < presses_[best])) best = b;
    }
    if (!best) return false;
    ++presses_[best];
    best->click();
    return true;
}

void Walk::act(QWidget *form, TaskOutcome &t) {
    if (form == static_cast<QWidget *>(Thanks)) {
        if (shown(Thanks->ContinueB))
            Thanks->ContinueB->click();
        else
            sendKey(form, QKeyCombination(Qt::Key_Return));
        return;
    }
    // Boxes for words or answers get text once, as a participant types them.
    int word = 0;
    for (QLineEdit *e : form->findChildren<QLineEdit *>()) {
        ++word;
        if (!shown(e) || e->isReadOnly() || filled_.count(e)) continue;
        filled_.insert(e);
        if (e->text().trimmed().isEmpty() || e->text().startsWith(QLatin1String("????")))
            e->setText(QStringLiteral("word%1").arg(word));
    }
    // Lists the participant writes (own words, sentences): a few lines, once.
    for (QPlainTextEdit *e : form->findChildren<QPlainTextEdit *>()) {
        if (!shown(e) || e->isReadOnly() || filled_.count(e) || !e->toPlainText().trimmed().isEmpty())
            continue;
        filled_.insert(e);
        QStringList lines;
        for (int i = 1; i <= 10; ++i)
            lines << QStringLiteral("word%1").arg(i);
        e->setPlainText(lines.join(QLatin1Char('\n')));
    }
    const bool running = inRun(form);
    const bool task = dynamic_cast<kit::TaskForm *>(form) != nullptr || dynamic_cast<TPosform *>(form);
    runSeen_ = runSeen_ || running;
    const size_t screen = screenFingerprint(form);
    sameScreen_ = screen == lastScreen_ ? sameScreen_ + 1 : 0;
    lastScreen_ = screen;
    if (running) {
        // A button that leads on ("Click for Next Round") is pressed as soon as a person sees it;
        // a screen that no longer changes under the answers is looked over for any way on.
        if (who_.chance(0.5) && pressGoOn(form, false)) return;
        if (sameScreen_ >= kStuckPresses && pressGoOn(form, true)) {
            sameScreen_ = 0;
            return;
        }
    } else {
        // A choice first where one is asked for, then the button that goes on.
        QList<QRadioButton *> radios;
        for (QRadioButton *r : form->findChildren<QRadioButton *>())
            if (shown(r) && !kLeaveAlone.match(r->text()).hasMatch()) radios << r;
        if (!radios.isEmpty() && who_.chance(0.3)) {
            radios[who_.below(int(radios.size()))]->click();
            return;
        }
        if (pressGoOn(form, false) || (who_.chance(0.5) && pressGoOn(form, true))) return;
    }
    // A page with nothing left to answer: read it, then take the way back (or close its window).
    if (!running && !task && ++idle_[form] > kReadingPresses) {
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (shown(b) && kWayBack.match(b->text()).hasMatch()) {
                b->click();
                return;
            }
        form->close();
        return;
    }
    // A task form that never began a run and offers nothing to start it waits for the
    // experimenter (materials to load, a device): noted, and its window closed.
    if (!running && task && !runSeen_ && ++idle_[form] > kExperimenterPresses) {
        t.needsExperimenter =
            QStringLiteral("nothing on %1 began a run%2; on screen: %3")
                .arg(form->objectName())
                .arg(t.boxes.isEmpty() ? QString() : QStringLiteral(" (it said: \"%1\")").arg(t.boxes.last()))
                .arg(buttonsOnScreen(form).join(QStringLiteral(", ")));
        form->close();
        return;
    }
    // During a run (or with nothing to press): an answer by key, now and then by mouse, on the
    // answer button where the screen shows one ("One (left) or Two (right)").
    QWidget *pad = nullptr;
    if (running)
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (shown(b) && !qobject_cast<QRadioButton *>(b) && !qobject_cast<QCheckBox *>(b) &&
                answerPad(b)) {
                pad = b;
                break;
            }
    if (who_.chance(pad ? 0.5 : 0.15)) {
        QWidget *target = pad ? pad : form->focusWidget() ? form->focusWidget() : form;
        kit::sendClick(target, who_.chance(0.5) ? Qt::LeftButton : Qt::RightButton);
        return;
    }
    const QList<QKeyCombination> keys = responseKeys(form->objectName());
    sendKey(form, keys[who_.below(int(keys.size()))]);
}

void Walk::closeHub(SessionOutcome &s) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    boxes_ = &s.boxes;
    const bool ended = programEnded_;
    if (!ended && lessons->isVisible()) lessons->close();
    boxes_ = nullptr;
    if (!ended && !static_cast<QWidget *>(Signin)->isVisible() && s.problem.isEmpty())
        s.problem = QStringLiteral("closing the hub did not return to the sign-in form");
    // The export this sitting wrote: the newest .cdat of the study folder not met before
    // (queue and sent folders included).
    QString newest, overwritten;
    QDateTime newestTime;
    QDirIterator it(homeDir(), {QStringLiteral("*.cdat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (exportsSeen_.contains(f.fileName())) {
            if (f.lastModified() >= before) overwritten = f.fileName();
            continue;
        }
        if (f.lastModified() >= before && (newest.isEmpty() || f.lastModified() > newestTime)) {
            newest = f.absoluteFilePath();
            newestTime = f.lastModified();
        }
    }
    if (newest.isEmpty()) {
        if (s.problem.isEmpty() && !overwritten.isEmpty())
            s.problem = QStringLiteral("the export of this sitting replaced an earlier sitting's file %1")
                            .arg(overwritten);
        else if (s.problem.isEmpty())
            s.problem = ended ? QStringLiteral("the program ended without writing an export")
                              : QStringLiteral("closing the hub wrote no export");
        s.upload = QStringLiteral("nothing to send");
        return;
    }
    exportsSeen_ << QFileInfo(newest).fileName();
    s.exportFile = QDir(homeDir()).relativeFilePath(newest);
    s.exportBytes = QFileInfo(newest).size();
    // Only an export in the queue (or already sent) is ever uploaded.
    const QString folder = QFileInfo(newest).absolutePath();
    if (folder != QFileInfo(upload::queueDir()).absoluteFilePath() &&
        folder != QFileInfo(upload::sentDir()).absoluteFilePath() && s.problem.isEmpty())
        s.problem = QStringLiteral("the export %1 was not queued for sending").arg(s.exportFile);
    if (!options_.upload)
        s.upload = QStringLiteral("not asked");
    else if (folder == QFileInfo(upload::sentDir()).absoluteFilePath())
        s.upload = QStringLiteral("sent and confirmed");
    else {
        s.upload = QStringLiteral("not sent: the export waits on this computer");
        if (s.problem.isEmpty()) s.problem = QStringLiteral("the upload was asked for and did not happen");
    }
}

// Every export holds the whole study: the newest one of a programme must hold what the
// study held before the walk and every trial line and carried row the report counted since.
void Walk::checkFigures(int programme) {
    const SessionOutcome *last = nullptr;
    int lines = baselineLines_, rows = baselineRows_;
    for (const SessionOutcome &s : report_.sessions) {
        for (const TaskOutcome &t : s.tasks) {
            lines += t.trialLines;
            rows += t.exportedRows;
        }
        if (s.programme == programme && !s.exportFile.isEmpty()) last = &s;
    }
    if (!last) return; // the sittings' own problems say why there is no export
    const ExportCounts c = countExport(QDir(homeDir()).filePath(last->exportFile));
    if (!c.read) {
        report_.figureProblems << QStringLiteral("programme %1: the export %2 cannot be read: %3")
                                      .arg(programme)
                                      .arg(last->exportFile, c.error);
        return;
    }
    if (c.trialLines != lines || c.carriedRows != rows)
        report_.figureProblems << QStringLiteral(
                                      "programme %1: the study held %2 trial lines and %3 summary rows "
                                      "and the report counts up to here make %4 and %5, but the "
                                      "export %6 holds %7 and %8")
                                      .arg(programme)
                                      .arg(baselineLines_)
                                      .arg(baselineRows_)
                                      .arg(lines)
                                      .arg(rows)
                                      .arg(last->exportFile)
                                      .arg(c.trialLines)
                                      .arg(c.carriedRows);
    report_.figureChecks << QStringLiteral(
                                "programme %1: %2 trial lines and %3 summary rows, as counted, in %4")
                                .arg(programme)
                                .arg(c.trialLines)
                                .arg(c.carriedRows)
                                .arg(last->exportFile);
}

// One export per sitting: a file that replaced another leaves fewer files than sittings.
void Walk::checkExportCount() {
    int sittings = 0;
    for (const SessionOutcome &s : report_.sessions)
        if (!s.exportFile.isEmpty()) ++sittings;
    int files = 0;
    QStringList unclaimed; // files no sitting wrote
    QDirIterator it(homeDir(), {QStringLiteral("*.cdat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        ++files;
        if (!exportsSeen_.contains(f.fileName())) unclaimed << QDir(homeDir()).relativeFilePath(f.filePath());
    }
    if (files != sittings)
        report_.figureProblems << QStringLiteral(
                                      "%1 sitting(s) wrote an export, %2 export file(s) are kept%3")
                                      .arg(sittings)
                                      .arg(files)
                                      .arg(unclaimed.isEmpty()
                                               ? QString()
                                               : QStringLiteral(" (written by no sitting's close: %1)")
                                                     .arg(unclaimed.join(QStringLiteral(", "))));
    report_.figureChecks
        << QStringLiteral("exports: %1 sitting(s) with an export, %2 file(s) kept").arg(sittings).arg(files);
    report_.figureChecks << QStringLiteral(
        "runs and markers: the export holds neither, so they are not checked "
        "against it");
}

void Walk::analyse() {
    // Every export holds the whole study database of its machine, so the newest one holds the
    // lines of every simulated participant: it alone is analysed, or each line would count again.
    QString newest;
    QDateTime newestTime;
    QDirIterator it(homeDir(), {QStringLiteral("*.cdat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (newest.isEmpty() || f.lastModified() >= newestTime) {
            newest = f.absoluteFilePath();
            newestTime = f.lastModified();
        }
    }
    const QStringList files = newest.isEmpty() ? QStringList() : QStringList{newest};
    report_.analysedExport = newest.isEmpty() ? QString() : QDir(homeDir()).relativeFilePath(newest);
    if (files.isEmpty()) {
        report_.analysisProblems << QStringLiteral("no export to analyse");
        return;
    }
    const QString out = QDir(options_.outDir).filePath(QStringLiteral("analysis"));
    QDir().mkpath(out);
    std::FILE *err = std::tmpfile();
    const int rc = analysis::runAnalyzeCommand(QStringList{out} + files, err);
    if (err) {
        std::rewind(err);
        char line[1024];
        while (std::fgets(line, sizeof line, err))
            if (rc != 0) report_.analysisProblems << QString::fromLocal8Bit(line).trimmed();
        std::fclose(err);
    }
    for (const QFileInfo &f : QDir(out).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        qint64 lines = 0;
        while (!file.atEnd())
            if (!file.readLine().trimmed().isEmpty()) ++lines;
        report_.analysisLines[f.fileName()] = lines;
    }
}

} // namespace

Report run(const Options &options, QString *error) {
    Report report;
    report.programme = options.programme;
    report.participants = options.participants;
    report.seed = options.seed;
    QElapsedTimer wall;
    wall.start();
    if (!copyStudy(options.studyDir, QDir(options.outDir).filePath(QStringLiteral("study")), error))
        return report;
    Walk walk(options, report);
    if (!walk.prepare(error)) return report;
    report.programmes =
        options.programme > 0 ? QList<int>{options.programme} : walk.dispatchable(&report.skipped);
    int number = 0;
    for (int programme : std::as_const(report.programmes)) {
        for (int k = 1; k <= options.participants; ++k)
            walk.participant(programme, k, ++number);
        walk.checkFigures(programme);
    }
    if (report.programmes.isEmpty())
        report.figureProblems << QStringLiteral(
            "the study holds nothing the hub can dispatch: nothing was walked");
    walk.checkExportCount();
    if (options.progress) options.progress(QStringLiteral("analysing the exports"));
    walk.analyse();
    report.wallSeconds = wall.nsecsElapsed() / 1e9;
    return report;
}

const char *usage() {
    return "  --dry-run --programme N|all [--participants K] [--seed S] [--task-minutes M]\n"
           "            [--upload] OUTDIR\n"
           "                     walk K simulated participants (default 1) through every session of\n"
           "                     programme N (all: every programme the hub can dispatch with this\n"
           "                     study's definitions) on a copy of the study, in virtual time; export,\n"
           "                     upload when asked, check the report's counts against the exports,\n"
           "                     analyse, and write OUTDIR/report.html and report.txt.\n"
           "                     --task-minutes M: virtual minutes one launch may take before it\n"
           "                     counts as a hang (default 90).\n"
           "                     Exit status 1 when the report lists problems.\n";
}

int command(const QStringList &arguments) {
    Options o;
    o.studyDir = homeDir();
    bool all = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const auto number = [&](int &into) {
            bool ok = false;
            if (i + 1 < arguments.size()) into = arguments[++i].toInt(&ok);
            return ok;
        };
        int value = 0;
        if (a == QLatin1String("--programme") && i + 1 < arguments.size() &&
            arguments[i + 1] == QLatin1String("all")) {
            o.programme = 0;
            all = true;
            ++i;
        } else if (a == QLatin1String("--programme") && number(value) && value > 0)
            o.programme = value;
        else if (a == QLatin1String("--participants") && number(value) && value > 0)
            o.participants = value;
        else if (a == QLatin1String("--seed") && number(value))
            o.seed = quint32(value);
        else if (a == QLatin1String("--task-minutes") && number(value) && value > 0)
            o.taskMinutes = value;
        else if (a == QLatin1String("--upload"))
            o.upload = true;
        else if (!a.startsWith(QLatin1String("--")) && o.outDir.isEmpty())
            o.outDir = a;
        else {
            std::fprintf(stderr, "vesk --dry-run: \"%s\" is not understood\n%s", qPrintable(a), usage());
            return 2;
        }
    }
    if ((o.programme <= 0 && !all) || o.outDir.isEmpty()) {
        std::fprintf(stderr, "vesk --dry-run: a programme and an output folder are needed\n%s", usage());
        return 2;
    }
    if (QDir(o.outDir).exists(QStringLiteral("study"))) {
        std::fprintf(stderr, "vesk --dry-run: %s already holds a dry run; name a new folder\n",
                     qPrintable(o.outDir));
        return 2;
    }
    o.progress = [](const QString &line) {
        std::fprintf(stderr, "dry run: %s\n", qPrintable(line));
        std::fflush(stderr);
    };
    QString error;
    const Report report = run(o, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vesk --dry-run: %s\n", qPrintable(error));
        return 2;
    }
    for (const auto &[name, text] : {std::pair{QStringLiteral("report.html"), report.html()},
                                     std::pair{QStringLiteral("report.txt"), report.text()}}) {
        QFile f(QDir(o.outDir).filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    }
    std::fputs(qPrintable(report.text()), stdout);
    return report.problems().isEmpty() ? 0 : 1;
}

} // namespace vesk::dryrun
