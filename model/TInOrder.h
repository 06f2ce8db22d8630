#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "model/TMutex.h"
#include "model/TWorkers.h"

namespace ternwick {

// Makes `count` outcomes, outcome i by `make(i)`, on worker threads, at most a window of
// them ahead of the one taken, and hands them over in order. The outcomes it holds are its
// own until taken. `make` must not throw: it turns its failures into its outcome.
// Destroying it stops and joins the workers (an outcome being made is finished first).
template <typename Outcome>
class TInOrder {
 public:
  // Starts `threads` workers (at least 1) that keep at most `window` outcomes made and not
  // yet taken. Throws TError when the system refuses the threads.
  TInOrder(size_t count, size_t threads, size_t window, std::function<Outcome(size_t)> make)
      : make_(std::move(make)), window_(window < 1 ? 1 : window), count_(count) {
    workers_.Start(
        threads < 1 ? 1 : threads, [this](size_t) { Work(); }, TWorkers::TRefusal::kThrow,
        [this] { Stop(); });
  }
  TInOrder(const TInOrder&) = delete;
  TInOrder& operator=(const TInOrder&) = delete;
  ~TInOrder() { Stop(); }

  // Outcome `i` once made, or nothing when `wait` passes first. Outcomes are taken in
  // order, each once.
  std::optional<Outcome> TryTake(size_t i, std::chrono::milliseconds wait) {
    TLock lock(mutex_);
    if (made_.count(i) == 0) lock.WaitFor(changed_, wait);
    const auto found = made_.find(i);
    if (found == made_.end()) return std::nullopt;
    std::optional<Outcome> outcome(std::move(found->second));
    made_.erase(found);
    taken_ = i + 1;
    lock.Unlock();
    changed_.notify_all();
    return outcome;
  }

  // Outcome `i`, waiting as long as it takes.
  Outcome Take(size_t i) {
    for (;;) {
      std::optional<Outcome> outcome = TryTake(i, std::chrono::milliseconds(1000));
      if (outcome) return std::move(*outcome);
    }
  }

  // Stops the workers (an outcome being made is finished) and joins them.
  void Stop() {
    {
      TLock lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    workers_.Join();
  }

 private:
  void Work() {
    for (;;) {
      size_t i;
      {
        TLock lock(mutex_);
        while (!stop_ && next_ < count_ && next_ >= taken_ + window_) lock.Wait(changed_);
        if (stop_ || next_ >= count_) return;
        i = next_++;
      }
      Outcome outcome = make_(i);
      {
        TLock lock(mutex_);
        made_.emplace(i, std::move(outcome));
      }
      changed_.notify_all();
    }
  }

  const std::function<Outcome(size_t)> make_;
  const size_t window_;  // outcomes made ahead of the one taken, at most
  const size_t count_;
  TMutex mutex_;
  std::condition_variable changed_;
  // The outcomes made and not yet taken: the window's, whatever the count.
  std::map<size_t, Outcome> made_ TERNWICK_GUARDED_BY(mutex_);
  size_t next_ TERNWICK_GUARDED_BY(mutex_) = 0;   // the next outcome to make
  size_t taken_ TERNWICK_GUARDED_BY(mutex_) = 0;  // outcomes handed over
  bool stop_ TERNWICK_GUARDED_BY(mutex_) = false;
  TWorkers workers_;  // joined by Stop() before the members above go
};

}  // namespace ternwick
