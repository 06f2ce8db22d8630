#pragma once

#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace ternwick {

// The worker threads of one task. The reader's block converter, the long table's parts,
// the reading of many files, the batch's files read ahead and the R package's columns all
// start theirs here. The owner keeps its own queue and lock (a TMutex) and tells its
// workers when to end; TWorkers starts the threads, joins them, at the latest when it is
// destroyed, and settles in one place what a thread the system refuses means.
class TWorkers {
 public:
  // What a thread the system refuses means.
  enum class TRefusal {
    // The task cannot go on: `cancel` tells the started workers to end, they are joined,
    // and Start throws TError("Cannot start <n> reading threads: <reason>").
    kThrow,
    // That worker's share is done in the calling thread, at once.
    kRunHere,
  };

  TWorkers() = default;
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;
  ~TWorkers() { Join(); }

  // Starts `count` threads, thread k running work(k). With TRefusal::kThrow, `reported`
  // is the thread count the message names (0: `count`). Throws TError as described, and
  // passes on whatever `work` throws when it is run here.
  void Start(size_t count, const std::function<void(size_t)>& work, TRefusal refusal,
             const std::function<void()>& cancel = {}, size_t reported = 0);

  // Waits for every started thread to end. The owner must have told them to end.
  void Join();

  // The number of threads started and not yet joined.
  size_t Running() const { return threads_.size(); }

  // Throws TError("Cannot start <count> reading threads: <reason>") for `cause`.
  [[noreturn]] static void ThrowCannotStart(size_t count, const std::system_error& cause);

  // The number of threads to use when a caller asks for 0 (as many as the machine has).
  static size_t Default();

 private:
  std::vector<std::thread> threads_;
};

}  // namespace ternwick
