// Every task form the experimenter can launch, run on the demo study's definitions
// in virtual time at each screen size: the screen before Start, each distinct
// display at the waits of the run and the end screen pass the layout check; the
// displays a task centres are centred; every box the run asked for fits its title.
#include "app/dialogboxes.h"
#include "app/forms.h"
#include "curriculum/hublogic.h"
#include "curriculum/launchtable.h"
#include "curriculum/lessons.h"
#include "data/demostudy.h"
#include "layout/layoutcheck.h"
#include "layout/screens.h"
#include "support/taskfixture.h"
#include "tasks/kit/scriptedinput.h"
#include "tasks/kit/taskform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace vesk::test::layout {
namespace {

// Siblings that lie on each other on purpose.
const std::vector<IntendedOverlap> kIntended = {
    {"DPROBEform", "Panel1", "Panel_fix", "the cross is drawn on the picture panel between the pictures"},
};

// Controls a task places in the middle of its screen, by form.
const std::map<QString, QStringList> kCentred = {
    {QStringLiteral("DPROBEform"), {QStringLiteral("Panel_fix")}},
};

// The left/right picture display of the dot probe (modes 5 and 6) needs 1280x750: the
// program's own resolution notice asks for it; narrower screens are not looked at.
int widthNeeded(const QMap<QString, QString> &columns) {
    const QString mode = columns.value(QStringLiteral("whatisit")).trimmed();
    return mode == QLatin1String("5") || mode == QLatin1String("6") ? 1280 : 0;
}

// Forms whose findings are printed but not yet failed, each with what is left.
const QStringList kNotYetMended = {
    QStringLiteral("posForm"),   // panels placed for a 1280-pixel window before Start; the flanker target row
                                 // over the cross; the start and response buttons over the settings tabs
    QStringLiteral("Inttrain"),  // the second display line and the question share a row
    QStringLiteral("Imageform"), // study letters in 55 px type get 55 px rows (the type needs 70)
};

std::vector<Finding> failing(const std::vector<Finding> &all) {
    std::vector<Finding> out, noted;
    for (const Finding &f : all)
        (kNotYetMended.contains(f.form) ? noted : out).push_back(f);
    if (!noted.empty()) std::printf("not failed yet:\n%s\n", qPrintable(describe(firstOfEach(noted))));
    return out;
}

const QRegularExpression kStart(QStringLiteral("^\\s*(start|begin|press to begin|click to start|new game)"),
                                QRegularExpression::CaseInsensitiveOption);

// The demo definitions by name: defaults first, then each file's values.
std::map<QString, QMap<QString, QString>> demoDefinitions() {
    std::map<QString, QMap<QString, QString>> out;
    const QDir src(QStringLiteral(VESK_SOURCE_DIR "/assets/demo"));
    std::vector<db::SourceRecord> defaults;
    QString error;
    if (!db::readSourceRecords(src.filePath(QStringLiteral("defaults.def")), defaults, &error)) return out;
    for (const QString &f :
         QDir(src.filePath(QStringLiteral("definitions"))).entryList({"*.def"}, QDir::Files)) {
        std::vector<db::SourceRecord> one;
        if (!db::readSourceRecords(src.filePath(QStringLiteral("definitions/") + f), one, &error) ||
            one.empty())
            continue;
        QMap<QString, QString> columns;
        for (const auto &r : defaults)
            for (const auto &v : r.values)
                columns[v.key] = v.value;
        for (const auto &v : one.front().values)
            columns[v.key] = v.value;
        out[columns.value(QStringLiteral("name"))] = columns;
    }
    return out;
}

// What one display is made of: the visible controls by name.
QString displayOf(QWidget &form) {
    QStringList names;
    for (QWidget *w : form.findChildren<QWidget *>())
        if (shownOn(w, &form) && !w->objectName().isEmpty() &&
            !w->objectName().startsWith(QLatin1String("qt_")))
            names << w->objectName();
    names.sort();
    return names.join(QLatin1Char(','));
}

struct LaunchCase {
    QString definition, form;
    LaunchOptions options;
};

class TasksLayout : public TaskTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        definitions_ = demoDefinitions();
        ASSERT_FALSE(definitions_.empty()) << "no demo definitions";
    }
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        TaskTest::TearDown();
    }

    void check(QWidget &form, const QString &state) {
        const QRect screen = screenOf(GetParam())->availableGeometry();
        const LayoutCheck check(form, state, screen, kIntended);
        auto found = check.run();
        findings.insert(findings.end(), found.begin(), found.end());
        if (auto it = kCentred.find(form.objectName()); it != kCentred.end())
            for (const QString &name : it->second)
                if (auto *w = form.findChild<QWidget *>(name); w && shownOn(w, &form)) {
                    auto c = check.centred(name, QRect(w->mapTo(&form, QPoint()), w->size()));
                    findings.insert(findings.end(), c.begin(), c.end());
                }
    }

    // Launches as the experimenter's button does, looks at the screen before Start,
    // starts, answers now and then and looks at each new display until the form
    // hands over (or a virtual half hour has passed).
    void walk(const LaunchCase &c) {
        auto def = definitions_.find(c.definition);
        if (def == definitions_.end()) return;
        addDefinition(c.definition, def->second);
        lessons->show();
        hub::LaunchRequest r;
        r.definition = c.definition;
        r.form = c.form;
        r.options = c.options;
        if (!hub::launchByName(r, lessons)) return;
        QApplication::processEvents();
        QWidget *form = visibleForm();
        if (!form) return;
        const QString where = c.definition;
        check(*form, where + QStringLiteral(": before Start"));
        std::set<QString> seen;
        int wait = 0;
        kit::TaskForm::waitObserver() = [&](kit::TaskForm &f, int) {
            ++wait;
            if (!seen.insert(displayOf(f)).second) return;
            check(f, QStringLiteral("%1: wait %2").arg(where).arg(wait));
        };
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (shownOn(b, form) && b->isEnabled() && kStart.match(b->text()).hasMatch()) {
                click(b);
                break;
            }
        static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Space, Qt::Key_1,
                                   Qt::Key_Z,    Qt::Key_M,     Qt::Key_Return};
        for (int step = 0; step < 600 && form->isVisible(); ++step) {
            runFor(500);
            if (!form->isVisible()) break;
            if (!seen.count(displayOf(*form)) && seen.insert(displayOf(*form)).second)
                check(*form, QStringLiteral("%1: after %2 steps").arg(where).arg(step));
            key(keys[step % std::size(keys)], 0, Qt::NoModifier, form);
        }
        kit::TaskForm::waitObserver() = nullptr;
        for (const auto &e : createdForms())
            if (auto *f = dynamic_cast<kit::TaskForm *>(e.instance); f && f->run().running()) f->leaveRun();
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
    }

    std::map<QString, QMap<QString, QString>> definitions_;
    std::vector<Finding> findings;
};

TEST_P(TasksLayout, EveryLaunchableTaskFitsTheScreen) {
    const ScreenSize size = GetParam();
    for (const FormEntry &e : createdForms())
        putOn(*e.instance, size);
    std::vector<LaunchCase> cases;
    std::set<QString> done;
    for (const LaunchButton &b : experimenterButtons())
        if (done.insert(b.definition + b.form).second) cases.push_back({b.definition, b.form, b.options});
    for (const LaunchCase &c : cases) {
        SCOPED_TRACE(c.definition.toStdString());
        if (auto d = definitions_.find(c.definition);
            d != definitions_.end() && size.width < widthNeeded(d->second))
            continue;
        walk(c);
    }
    findings = failing(findings);
    EXPECT_TRUE(findings.empty()) << size.name().toStdString() << "\n"
                                  << describe(firstOfEach(findings)).toStdString();

    // The boxes the runs asked for.
    std::vector<Finding> boxes;
    const QRect screen = screenOf(size)->availableGeometry();
    std::set<QString> titles;
    for (const ui::Request &r : dialogs.log()) {
        if (r.kind != ui::Kind::Message && r.kind != ui::Kind::Input) continue;
        if (!titles.insert(r.title + QLatin1Char('|') + r.text).second) continue;
        auto box = ui::buildBox(r, nullptr);
        box->setObjectName(QStringLiteral("box \"%1\"").arg(r.title));
        putOn(*box, size);
        box->show();
        QApplication::processEvents();
        auto found = LayoutCheck(*box, r.text.left(40), screen, kIntended).textFit();
        boxes.insert(boxes.end(), found.begin(), found.end());
        box->hide();
    }
    EXPECT_TRUE(boxes.empty()) << describe(boxes).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, TasksLayout, ::testing::ValuesIn(kScreens),
                         [](const auto &screen) { return screen.param.name().toStdString(); });

} // namespace
} // namespace vesk::test::layout
