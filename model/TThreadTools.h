#pragma once

#include <cstddef>
#include <system_error>

namespace ternwick {

// What every reader of model files says when the system refuses it threads.
class TThreadTools {
 public:
  // Throws TError("Cannot start <count> reading threads: <reason>") for a
  // thread that std::thread could not start (`cause`, usually "Resource temporarily
  // unavailable"); `count` is the number of threads the reading asked for.
  [[noreturn]] static void ThrowCannotStart(size_t count, const std::system_error& cause);
};

}  // namespace ternwick
