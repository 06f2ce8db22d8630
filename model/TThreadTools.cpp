/*
 * Turns the system error behind a failed thread start into the one TError message a user reads.
 */
#include "model/TThreadTools.h"

#include <stdexcept>
#include <string>

#include "model/TError.h"

namespace ternwick {

void TThreadTools::ThrowCannotStart(size_t count, const std::system_error& cause) {
  throw TError("Cannot start " + std::to_string(count) + " reading thread" +
               (count == 1 ? "" : "s") + ": " + cause.code().message());
}

}  // namespace ternwick
