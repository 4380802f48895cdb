/*
 * Turns the hub's stored values into decisions without touching any widget. Study-order codes
 * become the build label and the next pending programme, and session flags become visible tabs. A
 * programme, its routing count and the days since registration choose the thanks form's next
 * screen. One function-local request holds the last launch: setLastLaunch writes it before a form
 * is shown, and the form reads it back.
 */
#include "curriculum/hublogic.h"

#include "app/settings.h"
#include "data/definition.h"

namespace vesk::hub {

QString buildLabelText(const StudyOrder &order) {
    // Below 1 in the first code means no study order, so the fixed label is used whatever the
    // other four codes hold.
    if (order[0] < 1) return QStringLiteral("Build: 11.23");
    return QStringLiteral("Build: %1 , %2\n%3 , %4\n%5")
        .arg(order[0])
        .arg(order[1])
        .arg(order[2])
        .arg(order[3])
        .arg(order[4]);
}

std::optional<int> pendingStudyProgram(const StudyOrder &order) {
    for (int code : order) {
        // Codes marked done are skipped. For example, {1000170, 3002, 0, 0, 0} yields 3002.
        if (code >= 1 && code < kStudyOrderDone) return code;
    }
    return std::nullopt;
}

SessionTabs sessionTabs(const std::array<int, 12> &flags) {
    SessionTabs tabs;
    for (int i = 0; i < 12; ++i) {
        tabs.shown[size_t(i)] = flags[size_t(i)] != 0;
        // Each later shown tab overwrites active, so with only t1 and t3 set, active ends as 2.
        if (tabs.shown[size_t(i)]) tabs.active = i;
    }
    return tabs;
}

QString nextSessionFlag(int n) {
    // n is 1-based. n = 11 gives "t12"; n = 12 has no later session, so the result is empty.
    if (n < 1 || n >= 12) return {};
    return QStringLiteral("t%1").arg(n + 1);
}

ThanksDecision thanksRoute(int program, int count, qint64 days, int assessord) {
    ThanksDecision d;
    d.count = count;
    switch (program) {
    case 104:
    case 141:
        d.route = ThanksRoute::Lesson;
        d.cusession = sessionNumber(program, 1);
        return d;
    case 150:
    case 152:
        if (count == 0) {
            d.count = 1;
            d.route = ThanksRoute::Questionnaires;
            d.cusession = sessionNumber(program, 1);
        } else {
            d.route = ThanksRoute::EndProgram;
        }
        return d;
    case 151:
        if (count == 0) {
            d.count = 1;
            d.route = ThanksRoute::Lesson;
        } else if (count == 1) {
            d.count = 2;
            d.route = ThanksRoute::Questionnaires;
        } else {
            d.route = ThanksRoute::EndProgram;
        }
        return d;
    case 153:
        d.route = ThanksRoute::EndProgram;
        return d;
    default:
        break;
    }
    // Only the first routing in a run may reach questionnaires. With days 12 and assessord 1, the
    // second window applies, so the route is Questionnaires.
    if (program >= 170 && program <= 179 && count == 0) {
        d.count = 1;
        // The questionnaire windows after registration, each open to a stage.
        const bool due =
            (days >= 4 && days <= 10 && assessord == 0) || (days >= 11 && days <= 17 && assessord <= 1) ||
            (days >= 18 && days <= 24 && assessord <= 2) || (days >= 25 && days <= 100024 && assessord <= 3);
        d.route = due ? ThanksRoute::Questionnaires : ThanksRoute::Hub;
        return d;
    }
    d.route = ThanksRoute::Hub;
    return d;
}

int researcherNumber(const QDate &today) {
    const int base = setting(QStringLiteral("export/researcherbase"), 4207).toInt();
    // With base 4207 on a Wednesday (ISO 3) in May: 4207 + 300 + 5 = 4512.
    return base + today.dayOfWeek() * 100 + today.month();
}

namespace {
LaunchRequest &lastRequest() {
    // A single request is shared by every caller and created on first use.
    static LaunchRequest r;
    return r;
}
} // namespace

const LaunchRequest &lastLaunch() {
    return lastRequest();
}

void setLastLaunch(const LaunchRequest &request) {
    lastRequest() = request;
}

} // namespace vesk::hub
