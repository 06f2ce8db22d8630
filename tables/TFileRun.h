#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/TError.h"
#include "model/TInOrder.h"

namespace ternwick {

// What reading one of many files came to when it failed, as data that the run carries on
// with: the message, its kind and line, and whether the failure was the run being stopped.
struct TFileFailure {
  bool failed = false;
  std::string error;
  TError::Kind kind = TError::Kind::kOther;
  long line = 0;  // where in the file, 0 when not known
  bool cancelled = false;
};

// The one loop over many model files that the batch, the packages and the NetCDF study
// share: each file's outcome made on worker threads, read ahead a window of two a thread,
// handed over in the order of the files on the calling thread, failures as data. Holds
// no state between runs.
class TFileRun {
 public:
  // Runs `work` for `file`. Any failure it throws becomes the returned failure: a
  // TError's kind and line, "Out of memory while reading F", or "Reading F failed without
  // a message" for one that says nothing; `cancelled` when `cancel` (may be null) was set.
  static TFileFailure Guard(const std::string& file, const std::atomic<bool>* cancel,
                            const std::function<void()>& work);

  // Makes outcome i of `count` by `make(i, cancel)`, on `threads` workers (0: each on the
  // calling thread, in turn, `poll` asked only between them), and hands each to `take(i, outcome)`
  // in order on the calling thread; `take` returns false to end the run there. `poll` (may be
  // empty) is asked between outcomes and about every 50 ms while waiting whether to stop: then
  // `cancel` is set, the outcomes being made are finished (they may see `cancel` and stop
  // early) and dropped, and Run returns true. Returns false when the files ran out or
  // `take` ended the run. A `take` that throws stops the workers first. Throws TError
  // when the system refuses the threads.
  template <typename Outcome>
  static bool Run(size_t count, size_t threads,
                  const std::function<Outcome(size_t, const std::atomic<bool>&)>& make,
                  const std::function<bool(size_t, Outcome&)>& take,
                  const std::function<bool()>& poll = nullptr) {
    std::atomic<bool> cancel{false};
    auto stopped = [&] {
      bool stop = false;
      try {
        stop = poll && poll();
      } catch (...) {
        stop = true;  // an interrupt raised inside the poll
      }
      if (stop) cancel.store(true);
      return stop;
    };
    if (threads == 0) {
      for (size_t i = 0; i < count; ++i) {
        if (stopped()) return true;
        Outcome outcome = make(i, cancel);
        if (!take(i, outcome)) return false;
      }
      return stopped();
    }
    TInOrder<Outcome> ahead(count, threads, 2 * threads, [&](size_t i) { return make(i, cancel); });
    try {
      for (size_t i = 0; i < count; ++i) {
        std::optional<Outcome> outcome;
        while (!(outcome = ahead.TryTake(i, std::chrono::milliseconds(50)))) {
          if (stopped()) break;
        }
        if (!outcome || stopped()) {
          ahead.Stop();
          return true;
        }
        if (!take(i, *outcome)) {
          cancel.store(true);
          ahead.Stop();
          return false;
        }
      }
    } catch (...) {
      cancel.store(true);
      ahead.Stop();
      throw;
    }
    ahead.Stop();
    return false;
  }
};

}  // namespace ternwick
