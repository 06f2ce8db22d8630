#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tables/TFileRun.h"

using namespace ternwick;

namespace {

// Failures become data: a format error keeps its kind and line, a failure without a
// message gets one naming the file, and a stopped run marks the failure cancelled.
TEST(TFileRunTest, GuardKeepsFailuresAsData) {
  EXPECT_FALSE(TFileRun::Guard("a.mp", nullptr, [] {}).failed);
  const TFileFailure format = TFileRun::Guard(
      "a.mp", nullptr, [] { throw TFormatError("a.mp line 7: no number", "a.mp", 7); });
  EXPECT_TRUE(format.failed);
  EXPECT_EQ(format.kind, TError::Kind::kFormat);
  EXPECT_EQ(format.line, 7);
  EXPECT_EQ(format.error, "a.mp line 7: no number");
  EXPECT_EQ(TFileRun::Guard("b.mp", nullptr, [] { throw 3; }).error,
            "Reading b.mp failed without a message");
  const std::atomic<bool> stopped{true};
  EXPECT_TRUE(TFileRun::Guard("c.mp", &stopped, [] { throw std::runtime_error("x"); }).cancelled);
}

// Outcomes come in the order of the files whatever the threads; `take` returning false
// ends the run there, and no outcome after it is taken.
TEST(TFileRunTest, OutcomesComeInOrderAndTakeMayEndTheRun) {
  for (const size_t threads : {0u, 1u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<size_t> taken;
    const bool interrupted = TFileRun::Run<size_t>(
        40, threads,
        [](size_t i, const std::atomic<bool>&) {
          // Later files finish first.
          std::this_thread::sleep_for(std::chrono::microseconds((40 - i) * 50));
          return i * i;
        },
        [&](size_t i, size_t& outcome) {
          EXPECT_EQ(outcome, i * i);
          taken.push_back(i);
          return i < 24;
        });
    EXPECT_FALSE(interrupted);
    ASSERT_EQ(taken.size(), 25u);
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
  }
}

// A poll that asks to stop ends the run as interrupted, and the files being read see the
// cancel flag: here every file after the first waits for it.
TEST(TFileRunTest, APollStopsTheRun) {
  std::atomic<bool> sawCancel{false};
  std::atomic<size_t> taken{0};
  const bool interrupted = TFileRun::Run<int>(
      100, 2,
      [&](size_t i, const std::atomic<bool>& cancel) {
        for (int k = 0; i > 0 && k < 10000 && !cancel.load(); ++k) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (cancel.load()) sawCancel = true;
        return 0;
      },
      [&](size_t, int&) {
        ++taken;
        return true;
      },
      [&] { return taken.load() > 0; });
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(taken.load(), 1u);
  EXPECT_TRUE(sawCancel.load());
}

}  // namespace
