/*
 * Turns a null argument into a std::invalid_argument; the header's template walks a list itself
 * and calls in here only at its first null entry, passing that index.
 */
#include "model/TArgumentTools.h"

#include <stdexcept>

namespace ternwick {

void TArgumentTools::RequireNotNull(const void* pointer, const char* operation,
                                    const char* parameter) {
  if (pointer == nullptr) {
    throw std::invalid_argument(std::string(operation) + ": " + parameter + " is null");
  }
}

void TArgumentTools::ThrowNullEntry(const char* operation, const char* parameter, size_t i) {
  throw std::invalid_argument(std::string(operation) + ": " + parameter + "[" + std::to_string(i) +
                              "] is null");
}

}  // namespace ternwick
