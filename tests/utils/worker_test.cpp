/*
 * Checks how Worker scales progress by task weight, and that an unlisted task is logged.
 */
#include "utils/worker.h"

#include <gmock/gmock.h>

namespace {

TEST(Worker, WeighsItsTasks) {
    utils::Worker worker;
    worker.setProgress(0.3);
    EXPECT_DOUBLE_EQ(worker.getProgress(), 0.3);

    worker.initTasks({{"a", 1}, {"b", 3}}, "a");
    worker.setProgress(0.5);
    // Task a weighs 1 of 4, so half of it is 0.5 * 1/4.
    EXPECT_EQ(worker.getProgress(), 0.125);
    worker.setTask("b");
    worker.setTask("b");
    worker.setProgress(0.5);
    worker.finish();
    // 1/4 for a, counted once despite the repeated setTask, plus 0.5 * 3/4.
    EXPECT_EQ(worker.getProgress(), 0.625);
}

TEST(Worker, LogsATaskThatIsNotListed) {
    utils::Worker worker;
    testing::internal::CaptureStdout();
    worker.initTasks({{"a", 50}}, "first");
    worker.setTask("second");
    worker.finish();
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::MatchesRegex("\\[[-0-9: ]+\\] \\[error\\] Unknown Worker Task: second\n"));
}

} // namespace
