// The demo study: every name the hub launches into the dot-probe forms has a
// definition that passes the task's check at Start, and the demo covers the modes.
#include "curriculum/launchtable.h"
#include "data/definition.h"
#include "data/demostudy.h"
#include "data/studyfixture.h"
#include "tasks/dotprobe/dprobeengine.h"
#include "tasks/dotprobe/peltoengine.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;

namespace {
class DprobeDemo : public test::HomeTest {};
} // namespace

TEST_F(DprobeDemo, DefinitionsOfTheDotProbeFormsPassTheirChecks) {
    QString error;
    ASSERT_TRUE(db::createDemoStudy(home.path(), QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error))
        << error.toStdString();
    test::StudyForm study;
    std::set<std::pair<QString, QString>> launched; // (form, definition)
    for (const ReadyLaunch &r : readyLaunchTable())
        for (const QString &d : r.definitions)
            launched.insert({r.form, d});
    for (const LaunchButton &b : experimenterButtons())
        launched.insert({b.form, b.definition});

    std::set<int> modes;
    int checkedCount = 0;
    for (const auto &[form, name] : launched) {
        const bool dprobe = form == QLatin1String("DPROBEform"), pelto = form == QLatin1String("Peltoform");
        if (!dprobe && !pelto) continue;
        ASSERT_TRUE(findDefinition(name)) << name.toStdString();
        const kit::TaskDefinition d = kit::TaskDefinition::current();
        EXPECT_EQ(d.name(), name); // found by its own name, not as the prefix of another
        const kit::Checked c = kit::check(d, dprobe ? dprobe::spec() : pelto::spec());
        EXPECT_TRUE(c.ok()) << c.message.toStdString();
        if (dprobe && c.ok()) modes.insert(dprobe::Settings::from(c).mode);
        ++checkedCount;
    }
    EXPECT_GT(checkedCount, 0);
    // mode 2 shows nothing new and has no known use
    EXPECT_EQ(modes, (std::set<int>{0, 1, 3, 4, 5, 6}));
}
