#pragma once

#include <string>
#include <vector>

namespace ternwick {

// Checks of the arguments of public operations. Every operation that takes a pointer
// (or a list of pointers) refuses a null one with std::invalid_argument naming the
// operation and the parameter, instead of failing later.
class TArgumentTools {
 public:
  // Throws std::invalid_argument("<operation>: <parameter> is null") for a null pointer.
  static void RequireNotNull(const void* pointer, const char* operation, const char* parameter);

  // The same for every entry of a list ("<operation>: <parameter>[3] is null").
  template <typename T>
  static void RequireNoneNull(const std::vector<T*>& pointers, const char* operation,
                              const char* parameter) {
    for (size_t i = 0; i < pointers.size(); ++i) {
      if (pointers[i] == nullptr) ThrowNullEntry(operation, parameter, i);
    }
  }

 private:
  [[noreturn]] static void ThrowNullEntry(const char* operation, const char* parameter, size_t i);
};

}  // namespace ternwick
