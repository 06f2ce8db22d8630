#pragma once

#include <memory>
#include <vector>

namespace ternwick {

// The one home of the library's handovers between owned objects and the raw pointers
// of its public interface.
class TOwnership {
 public:
  // Stores `incoming` in `slot`, destroying what the slot held, unless the slot already
  // holds that very object: then nothing changes, and nothing is freed twice.
  template <typename T>
  static void Replace(std::unique_ptr<T>& slot, std::unique_ptr<T> incoming) {
    if (slot.get() == incoming.get()) {
      incoming.release();  // already owned by the slot
    } else {
      slot = std::move(incoming);
    }
  }

  // Hands every object of `owned` to a plain list whose objects the caller then owns.
  // Nothing is allocated after the objects leave `owned`, so nothing can leak.
  template <typename T>
  static std::vector<T*> ReleaseAll(std::vector<std::unique_ptr<T>> owned) {
    std::vector<T*> raw;
    raw.reserve(owned.size());
    for (auto& object : owned) raw.push_back(object.release());
    return raw;
  }
};

}  // namespace ternwick
