#include "model/TError.h"

#include <string.h>

#include <utility>

namespace ternwick {

TError::TError(const std::string& message, Kind kind, std::string file, long line)
    : std::runtime_error(message), kind_(kind), file_(std::move(file)), line_(line) {}

const char* TError::KindName(Kind kind) {
  switch (kind) {
    case Kind::kFile:
      return "file";
    case Kind::kFormat:
      return "format";
    case Kind::kArgument:
      return "argument";
    case Kind::kCancelled:
      return "cancelled";
    default:
      return "";
  }
}

namespace {

// strerror_r comes in two forms: the GNU one returns the text (in the buffer or a static
// string), the POSIX one fills the buffer and returns 0 on success.
[[maybe_unused]] const char* ErrorText(char* text, const char*) { return text; }
[[maybe_unused]] const char* ErrorText(int failed, const char* buffer) {
  return failed == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string TError::SystemMessage(int error) {
  char buffer[256] = "";
  return ErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace ternwick
