#include "curriculum/dryrun.h"

#include "analysis/analysiscli.h"
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/rng.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/exportupload.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dbform.h"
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
#include <QLineEdit>
#include <QMouseEvent>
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
constexpr const char *kSiteLetters = "DRY";
constexpr int kSameButtonLimit = 40; // presses of one button before others are tried
constexpr double kShiftMs = 180;     // reaction times: shift + log-normal
constexpr double kLogMedianMs = 320;
constexpr double kLogSigma = 0.45;

// Buttons a participant presses to go on, most wanted first.
const QRegularExpression kGoOn(QStringLiteral("^\\s*(start|begin|continue|next|done|ok|okay|ready|go|"
                                              "finish|submit|click when ready|yes)"),
                               QRegularExpression::CaseInsensitiveOption);
// On a page with nothing to answer, the way back a participant takes after reading it.
const QRegularExpression kWayBack(QStringLiteral("^\\s*(back to|return to|close|finish|exit)"),
                                  QRegularExpression::CaseInsensitiveOption);
constexpr int kReadingPresses = 6; // presses on such a page before leaving it

// Buttons a participant leaves alone (they leave the task or open tools).
const QRegularExpression kLeaveAlone(QStringLiteral("(exit|quit|close|cancel|back|delete|reset|save|load|"
                                                    "export|download|upload|open|print|instructions|new set|"
                                                    "new words|experimenter|researcher|reseacher)"),
                                     QRegularExpression::CaseInsensitiveOption);

// The keys a simulated participant answers with, per task form; "dryrun/keys/<form>" in the
// settings (key names, comma separated) replaces a form's entry.
const std::map<QString, QString> kResponseKeys = {
    {QStringLiteral("posForm"), QStringLiteral("Left,Right,Comma,Slash")},
};
const QString kDefaultKeys = QStringLiteral("Left,Right,Comma,Slash,Space,1,2,3,4,5,Z,M,Return");

QList<int> responseKeys(const QString &form) {
    const auto it = kResponseKeys.find(form);
    const QString names = settingText(QStringLiteral("dryrun/keys/") + form,
                                      it == kResponseKeys.end() ? kDefaultKeys : it->second);
    QList<int> keys;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QKeySequence k = QKeySequence::fromString(name.trimmed());
        if (!k.isEmpty()) keys << k[0].key();
    }
    return keys.isEmpty() ? QList<int>{Qt::Key_Return} : keys;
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
void sendKey(QWidget *form, int key) {
    kit::sendKey(form->focusWidget() ? form->focusWidget() : form, key);
}

// A task form in the middle of its run answers keys; elsewhere a participant presses buttons.
bool inRun(QWidget *form) {
    if (auto *game = dynamic_cast<TPosform *>(form)) return game->engine().state().playing;
    auto *task = dynamic_cast<kit::TaskForm *>(form);
    return task && task->run().running();
}

bool shown(const QWidget *w) {
    return w->isVisible() && w->isEnabled();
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

class Walk {
  public:
    Walk(const Options &o, Report &r) : options_(o), report_(r) {}
    bool prepare(QString *error);
    void participant(int k);
    void analyse();

  private:
    bool signIn(SessionOutcome &s, const QString &user);
    void sitting(SessionOutcome &s);
    void closeHub(SessionOutcome &s);
    TaskOutcome launch(const QString &button, const std::function<void()> &press, SessionOutcome &s);
    void act(QWidget *form, TaskOutcome &t);
    QWidget *formOnScreen() const;
    int countRows(const QString &table, const QString &extra = {});
    int summaryRows();
    db::Database &database() { return *DBform->ABSDatabase1; }

    const Options &options_;
    Report &report_;
    ScopedVirtualClock clock_;
    SimulatedParticipant who_{1};
    QString sid_;
    QStringList *boxes_ = nullptr; // boxes met are recorded here
    int markers_ = 0;
    std::set<QLineEdit *> filled_;
    std::map<QAbstractButton *, int> presses_;
    std::map<QWidget *, int> idle_; // presses on a form with nothing to answer
    QStringList exportsSeen_;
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
    pinSeed(options_.seed);
    lessons->connectionTest = options_.upload ? std::function<bool()>([] { return vesk::upload::isOnline(); })
                                              : std::function<bool()>([] { return false; });
    Thanks->endProgram = [] {};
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

void Walk::participant(int k) {
    who_ = SimulatedParticipant(options_.seed * 7919u + quint32(k));
    sid_ = QString::number(kFirstSid + k);
    const QString user = QStringLiteral("dry%1").arg(k);
    // The registration the study's code would give: the participant's row with its programme.
    db::Dataset &regs = *DBform->ABSTable7;
    if (!regs.isOpen()) regs.open();
    regs.append();
    regs.fieldByName(QStringLiteral("sid")).setInteger(kFirstSid + k);
    regs.fieldByName(QStringLiteral("sida")).setString(QLatin1String(kSiteLetters));
    regs.fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    regs.fieldByName(QStringLiteral("veskver")).setFloat(QString::fromLatin1(kProgramVersion).toDouble());
    regs.fieldByName(QStringLiteral("username")).setString(user);
    regs.fieldByName(QStringLiteral("password")).setString(db::hashPassword(user));
    regs.fieldByName(QStringLiteral("progt")).setInteger(options_.programme);
    regs.fieldByName(QStringLiteral("t1")).setInteger(1);
    regs.post();

    const bool curriculum = hub::isCurriculum(options_.programme);
    for (int n = 1; n <= (curriculum ? 12 : 1); ++n) {
        SessionOutcome s;
        s.participant = k;
        s.sid = sid_;
        s.sida = QLatin1String(kSiteLetters);
        s.session = n;
        if (options_.progress)
            options_.progress(
                QStringLiteral("participant %1/%2, session %3").arg(k).arg(options_.participants).arg(n));
        if (!signIn(s, user)) {
            report_.sessions << s;
            break;
        }
        if (curriculum && !lessons->PageControl1->isTabVisible(
                              lessons->PageControl1->indexOf(lessons->SessionTabs[size_t(n - 1)]))) {
            closeHub(s);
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
    if (hub::isCurriculum(options_.programme)) {
        static const char *kSlots[] = {"Homework review", "Self assessment", "Begin today's lesson",
                                       "Today's assignment", "Quiz yourself"};
        for (int slot = 0; slot < 5; ++slot) {
            QPushButton *b = lessons->SessionButtons[size_t(s.session - 1)][size_t(slot)];
            if (!b || !b->isEnabled()) continue;
            const QString label =
                QStringLiteral("Session %1: %2").arg(s.session).arg(QLatin1String(kSlots[slot]));
            s.tasks << launch(
                label, [&] { lessons->sessionButtonClick(slot, s.session); }, s);
            if (!lessons->isVisible()) break;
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
            QStringLiteral("Click when Ready"), [] { lessons->ReadyBClick(); }, s);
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
    const int markersBefore = markers_;
    const double start = clock_->nowMs();
    filled_.clear();
    presses_.clear();
    idle_.clear();

    press();
    QWidget *previous = lessons;
    QWidget *first = formOnScreen();
    if (first && first != static_cast<QWidget *>(lessons)) {
        t.form = first->objectName();
        t.definition = hub::lastLaunch().form == t.form ? hub::lastLaunch().definition : QString();
    }
    while (!t.form.isEmpty()) {
        QWidget *form = formOnScreen();
        if (!form) {
            t.problem = QStringLiteral("no window left on screen after %1").arg(previous->objectName());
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
            t.problem = QStringLiteral("hang: still on %1 after %2 virtual minutes and %3 presses")
                            .arg(form->objectName())
                            .arg((clock_->nowMs() - start) / 60000.0, 0, 'f', 1)
                            .arg(t.steps);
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
                t.trialLines +=
                    int(a.fieldByName(QStringLiteral("faces"))
                            .asString()
                            .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)
                            .size());
            }
        }
    }
    if (t.problem.isEmpty() && !t.form.isEmpty() && t.runRows > t.finishedRuns)
        t.problem = QStringLiteral("a run was left without its end");
    if (t.problem.isEmpty() && !t.definition.isEmpty() && t.runRows == 0)
        t.problem = QStringLiteral("the task stored no run");
    boxes_ = nullptr;
    return t;
}

void Walk::act(QWidget *form, TaskOutcome &t) {
    if (form == static_cast<QWidget *>(Thanks)) {
        if (shown(Thanks->ContinueB))
            Thanks->ContinueB->click();
        else
            sendKey(form, Qt::Key_Return);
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
    const bool running = inRun(form);
    const bool task = dynamic_cast<kit::TaskForm *>(form) != nullptr;
    if (!running) {
        // A choice first where one is asked for, then the button that goes on.
        QList<QRadioButton *> radios;
        for (QRadioButton *r : form->findChildren<QRadioButton *>())
            if (shown(r) && !kLeaveAlone.match(r->text()).hasMatch()) radios << r;
        if (!radios.isEmpty() && who_.chance(0.3)) {
            radios[who_.below(int(radios.size()))]->click();
            return;
        }
        QAbstractButton *best = nullptr;
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
            if (!shown(b) || qobject_cast<QRadioButton *>(b) || qobject_cast<QCheckBox *>(b)) continue;
            if (kLeaveAlone.match(b->text()).hasMatch() || presses_[b] >= kSameButtonLimit) continue;
            if (kGoOn.match(b->text()).hasMatch() && (!best || presses_[b] < presses_[best])) best = b;
        }
        if (best) {
            ++presses_[best];
            best->click();
            return;
        }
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
    // During a run (or with nothing to press): an answer by key, now and then by mouse.
    if (who_.chance(0.15)) {
        QWidget *target = form->focusWidget() ? form->focusWidget() : form;
        kit::sendClick(target, who_.chance(0.5) ? Qt::LeftButton : Qt::RightButton);
        return;
    }
    const QList<int> keys = responseKeys(form->objectName());
    sendKey(form, keys[who_.below(int(keys.size()))]);
    (void)t;
}

void Walk::closeHub(SessionOutcome &s) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    boxes_ = &s.boxes;
    if (lessons->isVisible()) lessons->close();
    boxes_ = nullptr;
    if (!static_cast<QWidget *>(Signin)->isVisible() && s.problem.isEmpty())
        s.problem = QStringLiteral("closing the hub did not return to the sign-in form");
    // The export this closing wrote: the newest .cdat of the study folder (queue and sent folders included).
    QString newest;
    QDateTime newestTime;
    QDirIterator it(homeDir(), {QStringLiteral("*.cdat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (exportsSeen_.contains(f.fileName())) continue;
        if (f.lastModified() >= before && (newest.isEmpty() || f.lastModified() > newestTime)) {
            newest = f.absoluteFilePath();
            newestTime = f.lastModified();
        }
    }
    if (newest.isEmpty()) {
        if (s.problem.isEmpty()) s.problem = QStringLiteral("closing the hub wrote no export");
        s.upload = QStringLiteral("nothing to send");
        return;
    }
    exportsSeen_ << QFileInfo(newest).fileName();
    s.exportFile = QDir(homeDir()).relativeFilePath(newest);
    s.exportBytes = QFileInfo(newest).size();
    if (!options_.upload)
        s.upload = QStringLiteral("not asked");
    else if (s.exportFile.contains(QLatin1String("sent/")) ||
             !QFileInfo::exists(QDir(homeDir()).filePath(QFileInfo(newest).fileName())))
        s.upload = QStringLiteral("sent and confirmed");
    else
        s.upload = QStringLiteral("not sent: the export waits on this computer");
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
    for (int k = 1; k <= options.participants; ++k)
        walk.participant(k);
    if (options.progress) options.progress(QStringLiteral("analysing the exports"));
    walk.analyse();
    report.wallSeconds = wall.nsecsElapsed() / 1e9;
    return report;
}

const char *usage() {
    return "  --dry-run --programme N [--participants K] [--seed S] [--upload] OUTDIR\n"
           "                     walk K simulated participants (default 1) through every session of\n"
           "                     programme N on a copy of the study, in virtual time; export, upload\n"
           "                     when asked, analyse, and write OUTDIR/report.html and report.txt.\n"
           "                     Exit status 1 when the report lists problems.\n";
}

int command(const QStringList &arguments) {
    Options o;
    o.studyDir = homeDir();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const auto number = [&](int &into) {
            bool ok = false;
            if (i + 1 < arguments.size()) into = arguments[++i].toInt(&ok);
            return ok;
        };
        int value = 0;
        if (a == QLatin1String("--programme") && number(value))
            o.programme = value;
        else if (a == QLatin1String("--participants") && number(value) && value > 0)
            o.participants = value;
        else if (a == QLatin1String("--seed") && number(value))
            o.seed = quint32(value);
        else if (a == QLatin1String("--upload"))
            o.upload = true;
        else if (!a.startsWith(QLatin1String("--")) && o.outDir.isEmpty())
            o.outDir = a;
        else {
            std::fprintf(stderr, "vesk --dry-run: \"%s\" is not understood\n%s", qPrintable(a), usage());
            return 2;
        }
    }
    if (o.programme <= 0 || o.outDir.isEmpty()) {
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
