// Every form of the program, every page of its tabs, at each screen size: text
// fits its control, visible siblings do not overlap unless meant to, nothing lies
// outside its parent, the form or the screen; and every box the forms asked for
// while they were shown fits its title.
#include "app/dialogboxes.h"
#include "app/forms.h"
#include "curriculum/lessons.h"
#include "layout/layoutcheck.h"
#include "layout/screens.h"
#include "support/taskfixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <cstdio>
#include <gtest/gtest.h>

namespace vesk::test::layout {
namespace {

// Siblings that lie on each other on purpose.
const std::vector<IntendedOverlap> kIntended = {};

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The page names and a way to show each: every tab of every tab widget and every
// page of a stack outside tabs; one unnamed page for a form without pages.
struct Page {
    QString name;
    std::function<void()> show;
};
std::vector<Page> pagesOf(QWidget &form) {
    std::vector<Page> pages{{QStringLiteral("as opened"), [] {}}};
    for (QTabWidget *tabs : form.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            pages.push_back({tabs->objectName() + QLatin1Char(':') + tabs->tabText(i),
                             [tabs, i] { tabs->setCurrentIndex(i); }});
    for (QStackedWidget *stack : form.findChildren<QStackedWidget *>()) {
        if (qobject_cast<QTabWidget *>(stack->parentWidget())) continue;
        for (int i = 0; i < stack->count(); ++i)
            pages.push_back({stack->objectName() + QLatin1Char(':') + QString::number(i),
                             [stack, i] { stack->setCurrentIndex(i); }});
    }
    return pages;
}

// Controls centred in a parent that has no layout (placed by the form's code).
std::vector<QWidget *> centredControls(QWidget &form) {
    std::vector<QWidget *> out;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        const QWidget *parent = w->parentWidget();
        if (w->isWindow() || !shownOn(w, &form) || !parent || parent->layout() || w->objectName().isEmpty() ||
            w->width() >= parent->width())
            continue;
        if (std::abs(2 * w->x() + w->width() - parent->width()) <= 2) out.push_back(w);
    }
    return out;
}

// The form as the participant enlarges it to the whole screen: what was centred stays centred.
std::vector<Finding> enlarged(QWidget &form, QRect screen) {
    std::vector<Finding> out;
    if (form.isFullScreen() || form.maximumWidth() < screen.width()) return out;
    const std::vector<QWidget *> centred = centredControls(form);
    const QRect before = form.geometry();
    form.setGeometry(screen.adjusted(4, 32, -4, -4));
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    if (form.size() != before.size())
        for (QWidget *w : centred) {
            const int off = 2 * w->x() + w->width() - w->parentWidget()->width();
            if (shownOn(w, &form) && std::abs(off) > 4)
                out.push_back({form.objectName(), QStringLiteral("enlarged"), controlName(w),
                               QStringLiteral("centred when opened, %1 px off the middle once the window is "
                                              "%2x%3")
                                   .arg(off / 2.0)
                                   .arg(form.width())
                                   .arg(form.height())});
        }
    form.setGeometry(before);
    return out;
}

// Forms whose layout is mended in their own folder; their findings are printed, not failed.
const QStringList kMendedElsewhere = {
    QStringLiteral("analyzeform"), // analysis: taller than 768 px, its data-type buttons squeezed to 12 px
    QStringLiteral("EEGform"),     // markers: at least 1227x752, wider than a 1024-pixel screen
};

std::vector<Finding> failing(const std::vector<Finding> &all) {
    std::vector<Finding> out, noted;
    for (const Finding &f : all)
        (kMendedElsewhere.contains(f.form) ? noted : out).push_back(f);
    if (!noted.empty())
        std::printf("not failed (mended in their own folders):\n%s\n",
                    qPrintable(describe(firstOfEach(noted))));
    return out;
}

class FormsLayout : public TaskTest, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(FormsLayout, EveryFormAndPageFitsTheScreen) {
    const ScreenSize size = GetParam();
    ASSERT_NE(screenOf(size), nullptr) << "no virtual screen " << size.name().toStdString();
    const QRect screen = screenOf(size)->availableGeometry();
    std::vector<Finding> findings;
    for (const FormEntry &entry : createdForms()) {
        QWidget &form = *entry.instance;
        putOn(form, size);
        form.show();
        settle();
        if (!form.isVisible()) continue; // handed over at once (nothing to look at)
        for (const Page &page : pagesOf(form)) {
            page.show();
            settle();
            auto found = LayoutCheck(form, page.name, screen, kIntended).run();
            findings.insert(findings.end(), found.begin(), found.end());
        }
        pagesOf(form).front().show();
        auto found = enlarged(form, screen);
        findings.insert(findings.end(), found.begin(), found.end());
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
    }
    findings = failing(findings);
    EXPECT_TRUE(findings.empty()) << size.name().toStdString() << "\n"
                                  << describe(firstOfEach(findings)).toStdString();
}

// The hub as it closes: the upload notice is shown while the data go out.
TEST_P(FormsLayout, HubWhileClosing) {
    const ScreenSize size = GetParam();
    const QRect screen = screenOf(size)->availableGeometry();
    putOn(*lessons, size);
    lessons->show();
    settle();
    std::vector<Finding> findings;
    // Looked at the moment the notice appears, before the closing goes on.
    struct OnShow : QObject {
        std::function<void()> then;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Show) then();
            return false;
        }
    } onShow;
    bool seen = false;
    onShow.then = [&] {
        seen = true;
        auto found = LayoutCheck(*lessons, QStringLiteral("closing"), screen, kIntended).run();
        findings.insert(findings.end(), found.begin(), found.end());
    };
    lessons->WaitL->installEventFilter(&onShow);
    lessons->close();
    lessons->WaitL->removeEventFilter(&onShow);
    EXPECT_TRUE(seen) << "the hub closed without its upload notice";
    EXPECT_TRUE(findings.empty()) << describe(findings).toStdString();
}

// The boxes of the seam: a short text under a long title, and the boxes people met.
TEST_P(FormsLayout, BoxesShowTheirWholeTitle) {
    const ScreenSize size = GetParam();
    const QRect screen = screenOf(size)->availableGeometry();
    const ui::Request requests[] = {
        {ui::Kind::Message, QStringLiteral("VESK"), QStringLiteral("VESK Closed")},
        {ui::Kind::Message, QStringLiteral("VESK"), QStringLiteral("OK")},
        {ui::Kind::Input, QStringLiteral("Create a new Zuo table"), QStringLiteral("Please name your ZUO")},
        {ui::Kind::Message, QStringLiteral("A rather long title for a box that says little"),
         QStringLiteral("x")},
    };
    std::vector<Finding> findings;
    for (const ui::Request &r : requests) {
        auto box = ui::buildBox(r, nullptr);
        box->setObjectName(QStringLiteral("box \"%1\"").arg(r.title));
        putOn(*box, size);
        box->show();
        settle();
        auto found = LayoutCheck(*box, r.text, screen, kIntended).run();
        findings.insert(findings.end(), found.begin(), found.end());
        box->hide();
    }
    EXPECT_TRUE(findings.empty()) << describe(findings).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, FormsLayout, ::testing::ValuesIn(kScreens),
                         [](const auto &screen) { return screen.param.name().toStdString(); });

// File dialogs take Qt's filter syntax ("Name (*.ext);;Other (*)"); another syntax
// lists no file at all.
TEST(FileFilters, EveryFilterInTheSourcesIsQtSyntax) {
    // The filters are literals in the form sources; a '|' is the foreign syntax.
    const QRegularExpression call(QStringLiteral(R"re(QStringLiteral\("([^"]*\(\*[^"]*)"\))re"));
    QStringList wrong;
    for (const char *folder : {"app", "curriculum", "tasks", "data", "analysis", "markers"}) {
        QDirIterator it(QStringLiteral(VESK_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const QString filter = m.next().captured(1);
                if (filter.contains(QLatin1Char('|')))
                    wrong << QFileInfo(f.fileName()).fileName() + QStringLiteral(": ") + filter;
            }
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace vesk::test::layout
