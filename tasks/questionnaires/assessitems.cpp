/*
 * Holds the questionnaire battery as one static table of pages, each with its instruction, choice
 * labels, items and the "vfq" columns each item is saved to. pages() builds the table once, on
 * first use. answersToColumns walks the table in the same page and item order the form used for
 * its radio groups, turning per-page choice indexes into column values. nextStage steps the
 * participant's stage.
 */
#include "tasks/questionnaires/assessitems.h"

namespace vesk::assessitems {
namespace {

// Numbers items from 1 and gives item i the column vfq(firstColumn + i): numbered({"a", "b"}, 17)
// gives "1. a" in vfq17 and "2. b" in vfq18.
std::vector<Item> numbered(const QStringList &texts, int firstColumn) {
    std::vector<Item> out;
    for (int i = 0; i < texts.size(); ++i)
        out.push_back({QStringLiteral("%1. %2").arg(i + 1).arg(texts[i]),
                       {QStringLiteral("vfq%1").arg(firstColumn + i)}});
    return out;
}

const QStringList kFive = {"1", "2", "3", "4", "5"};

// Column ranges follow from the counts: PSWQ has 16 items (vfq1-16), PANAS 10 (vfq17-26), SCARED 5
// (vfq27-31), URICA 7 (vfq32-38) and URICA2 5 (vfq39-43); COMPUTER USE uses vfq44-46.
std::vector<Page> buildPages() {
    std::vector<Page> p;
    p.push_back(
        {"PSWQ",
         "Choose the number that best describes how typical or characteristic each item is of you, "
         "choosing the number next to the item. (1 = not at all typical of me ... 5 = very typical of me)",
         kFive,
         numbered({"If I don't have enough time to do everything, I don't worry about it.",
                   "My worries overwhelm me.", "I do not tend to worry about things.",
                   "Many situations make me worry.",
                   "I know I should not worry about things, but I just cannot help it.",
                   "When I am under pressure I worry a lot.", "I am always worrying about something.",
                   "I find it easy to dismiss worrisome thoughts.",
                   "As soon as I finish one task, I start to worry about everything else I have to do.",
                   "I never worry about anything.",
                   "When there is nothing more I can do about a concern, I do not worry about it any more.",
                   "I have been a worrier all my life.", "I notice that I have been worrying about things.",
                   "Once I start worrying, I cannot stop.", "I worry all the time.",
                   "I worry about projects until they are all done."},
                  1),
         Page::Next::Continue});
    // PANAS ends with Done, so for a program that is not staged the save happens there and every
    // later page is saved as kUnanswered.
    p.push_back({"PANAS",
                 "Indicate to what extent you feel this way right now, at the present moment. "
                 "(1 = very slightly or not at all ... 5 = extremely)",
                 kFive,
                 numbered({"Upset", "Hostile", "Alert", "Ashamed", "Inspired", "Nervous", "Determined",
                           "Attentive", "Afraid", "Active"},
                          17),
                 Page::Next::Done});
    // SCARED has three choices, so its saved answers range from 0 to 2; the five-choice pages
    // range from 0 to 4.
    p.push_back(
        {"SCARED",
         "For each sentence, choose the answer that describes you best over the last three months.",
         {"Not true or hardly ever true", "Somewhat true or sometimes true", "Very true or often true"},
         numbered({"I get really frightened for no reason at all.", "I am afraid to be alone in the house.",
                   "People tell me that I worry too much.", "I am scared to go to school.", "I am shy."},
                  27),
         Page::Next::Continue});
    p.push_back({"URICA",
                 "Each statement describes how a person might feel about the problem that brought them here. "
                 "(1 = strongly disagree ... 5 = strongly agree)",
                 kFive,
                 numbered({"As far as I am concerned, I do not have any problems that need changing.",
                           "I think I might be ready for some self-improvement.",
                           "I am doing something about the problems that had been bothering me.",
                           "It might be worthwhile to work on my problem.", "I am not the problem one.",
                           "It worries me that I might slip back on a problem I have already changed.",
                           "I am finally doing some work on my problem."},
                          32),
                 Page::Next::Continue});
    // URICA2 continues URICA, with columns from vfq39 and displayed numbers from 8.
    std::vector<Item> urica2 =
        numbered({"I have been thinking that I might want to change something about myself.",
                  "I have been successful in working on my problem.",
                  "At times my problem is difficult, but I am working on it.",
                  "Being here is pretty much a waste of time for me.",
                  "I am hoping this will help me to better understand myself."},
                 39);
    for (size_t i = 0; i < urica2.size(); ++i)
        urica2[i].text = QStringLiteral("%1. ").arg(i + 8) + urica2[i].text.section(QStringLiteral(". "), 1);
    p.push_back(
        {"URICA2", "Please continue with the statements below.", kFive, urica2, Page::Next::Continue});
    p.push_back({"COMPUTER USE",
                 "Please tell us about your use of computers.",
                 {"Never", "Rarely", "Sometimes", "Often", "Every day"},
                 {{"1. How often do you use a computer?", {"vfq45"}},
                  {"2. How often do you play computer games?", {"vfq44", "vfq46"}}},
                 Page::Next::Done});
    return p;
}

} // namespace

const std::vector<Page> &pages() {
    // The function-local static is built on the first call, and C++ guarantees that initialization
    // runs once even if calls race.
    static const std::vector<Page> p = buildPages();
    return p;
}

int pageIndex(const QString &name) {
    // Returns the 0-based position of the named page in table order, or -1 when no page matches.
    for (size_t i = 0; i < pages().size(); ++i)
        if (pages()[i].name == name) return static_cast<int>(i);
    return -1;
}

int nextStage(int stage) {
    return stage >= 0 && stage < kLastStage ? stage + 1 : stage;
}

std::vector<Saved> answersToColumns(const std::vector<std::vector<int>> &answers) {
    std::vector<Saved> out;
    for (size_t p = 0; p < pages().size(); ++p)
        for (size_t i = 0; i < pages()[p].items.size(); ++i) {
            // A missing page or item, such as from a shorter answers vector, counts as
            // kUnanswered, so every column in the table appears in the output.
            const int v = p < answers.size() && i < answers[p].size() ? answers[p][i] : kUnanswered;
            // An item with two columns adds two entries with the same value, in the listed column
            // order.
            for (const QString &c : pages()[p].items[i].columns)
                out.push_back({c, v});
        }
    return out;
}

} // namespace vesk::assessitems
