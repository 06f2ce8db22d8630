#include "model/TThreadTools.h"

#include <stdexcept>
#include <string>

namespace ternwick {

void TThreadTools::ThrowCannotStart(size_t count, const std::system_error& cause) {
  throw std::runtime_error("Cannot start " + std::to_string(count) + " reading thread" +
                           (count == 1 ? "" : "s") + ": " + cause.code().message());
}

}  // namespace ternwick
