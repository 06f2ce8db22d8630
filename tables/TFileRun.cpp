/*
 * Runs one file's work and turns what it throws into a failure record that the caller reads as
 * data.
 */
#include "tables/TFileRun.h"

#include <new>
#include <stdexcept>

namespace ternwick {

TFileFailure TFileRun::Guard(const std::string& file, const std::atomic<bool>* cancel,
                             const std::function<void()>& work) {
  TFileFailure failure;
  try {
    work();
    return failure;
  } catch (const TError& error) {
    failure.failed = true;
    failure.error = error.what();
    failure.kind = error.GetKind();
    failure.line = error.GetLine();
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, whose handler would give a message without the
    // file's name.
    failure.failed = true;
    failure.error = "Out of memory while reading " + file;
  } catch (const std::exception& error) {
    failure.failed = true;
    failure.error = error.what();
  } catch (...) {
    failure.failed = true;
  }
  // A failure is a failure even when it says nothing.
  if (failure.error.empty()) failure.error = "Reading " + file + " failed without a message";
  // Reached only after a failure: work that finished has already returned, even with `cancel` set.
  failure.cancelled = cancel != nullptr && cancel->load();
  return failure;
}

}  // namespace ternwick
