/*
 * Runs one task's threads: Start fills threads_, and Join waits for them and empties it again.
 */
#include "model/TWorkers.h"

#include <algorithm>
#include <string>

#include "model/TError.h"

namespace ternwick {

void TWorkers::Start(size_t count, const std::function<void(size_t)>& work, TRefusal refusal,
                     const std::function<void()>& cancel, size_t reported) {
  for (size_t k = 0; k < count; ++k) {
    try {
      // std::thread keeps its own copy of `work`, so the function object may end before the thread
      // does.
      threads_.emplace_back(work, k);
    } catch (const std::system_error& failure) {
      if (refusal == TRefusal::kRunHere) {
        work(k);
        continue;
      }
      // Cancel comes before Join: workers still waiting for tasks would never end, and Join would
      // block.
      if (cancel) cancel();
      Join();
      ThrowCannotStart(reported > 0 ? reported : count, failure);
    }
  }
}

void TWorkers::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  // Emptying the list makes a second Join, such as the destructor's, do nothing.
  threads_.clear();
}

void TWorkers::ThrowCannotStart(size_t count, const std::system_error& cause) {
  throw TError("Cannot start " + std::to_string(count) + " reading thread" +
               (count == 1 ? "" : "s") + ": " + cause.code().message());
}

// hardware_concurrency() returns 0 when the number is unknown; the result is then 1.
size_t TWorkers::Default() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace ternwick
