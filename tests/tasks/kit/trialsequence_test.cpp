// The kit's trial sequence: order, position, the end of the run, and the order
// and position read back for a continued run.
#include "app/rng.h"
#include "tasks/kit/trialsequence.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Trial values start at 100, so a value can't be mistaken for its position in the list.
std::vector<int> trials(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(100 + i);
    return out;
}

TEST(TrialSequence, PlaysEveryTrialOnceInTheOrderAndStopsAfterTheLast) {
    // Both orders are run with a fixed seed of 7, so any shuffled order is the same on each run of
    // the test.
    for (const int randomize : {0, 1}) {
        SCOPED_TRACE(randomize);
        seedRandom(7);
        kit::TrialSequence<int> seq;
        seq.start(trials(5), randomize, 1200);
        ASSERT_TRUE(seq.running());
        std::vector<int> played;
        // start leaves the first trial current, so current is read before the first next; next
        // returns false once the last trial has been played.
        do
            played.push_back(seq.current());
        while (seq.next());
        EXPECT_FALSE(seq.running());
        EXPECT_EQ(seq.position(), 5) << "the count of trials played once the run is over";
        EXPECT_FALSE(seq.next());
        // Sorting shows each trial was played exactly once whatever the order; only randomize 0
        // must also keep the list order.
        std::vector<int> sorted = played;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, trials(5));
        if (randomize == 0) {
            EXPECT_EQ(played, trials(5));
        }
    }
    // An empty list gives nothing to play, so the sequence is not running after start.
    kit::TrialSequence<int> empty;
    empty.start({}, 0, 1200);
    EXPECT_FALSE(empty.running());
}

TEST(TrialSequence, OrderAndPositionReadBackOnlyWhenTheyFitTheList) {
    seedRandom(3);
    kit::TrialSequence<int> seq;
    seq.start(trials(6), 1, 1200);
    // Two calls to next move the position to 2 before archiving, so reading back must restore a
    // run in mid-course.
    seq.next();
    seq.next();
    kit::StateArchive out;
    seq.archive(out);

    struct Case {
        int listSize;
        bool ok;
    } cases[] = {{6, true}, {5, false}, {7, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listSize);
        kit::TrialSequence<int> back;
        // back starts unshuffled with randomize 0, so a matching order afterwards can only have
        // come from the archive.
        back.start(trials(c.listSize), 0, 1200);
        // The same archive call writes into out and reads from in, here built from out's bytes.
        kit::StateArchive in(out.bytes());
        back.archive(in);
        EXPECT_EQ(in.ok(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(back.order(), seq.order());
        EXPECT_EQ(back.position(), 2);
        EXPECT_EQ(back.current(), seq.current());
    }
}

} // namespace
