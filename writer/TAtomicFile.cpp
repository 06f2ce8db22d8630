#include "writer/TAtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include "model/TError.h"
#include "model/TPatches.h"
#include "reader/TMPParser.h"

namespace ternwick {

std::string TAtomicFile::Target(const std::string& path, const std::string& what) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return path;
  std::string target = path;
  if (S_ISLNK(status.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return path;  // a dangling link: the link is replaced
    target = resolved.get();
    if (::stat(target.c_str(), &status) != 0) return target;
  }
  if (!S_ISREG(status.st_mode)) {
    throw TFileError("Cannot write " + what + ": it exists and is not a regular file", path);
  }
  return target;
}

namespace {

// The temporary files being written, for the signal handler to remove: a fixed table,
// since a handler may neither allocate nor lock. A slot is free (0), being filled or
// emptied (1), or holds the path of a temporary that may exist (2).
struct Temporary {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
constexpr size_t kTemporaries = 256;
Temporary g_temporaries[kTemporaries];

// Enters `path` into the table before the file is made; -1 when the table is full or
// the path too long (the file is then not removed on a signal).
int Enter(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (size_t k = 0; k < kTemporaries; ++k) {
    int free = 0;
    if (g_temporaries[k].state.compare_exchange_strong(free, 1)) {
      std::memcpy(g_temporaries[k].path, path.c_str(), path.size() + 1);
      g_temporaries[k].state = 2;
      return static_cast<int>(k);
    }
  }
  return -1;
}

void Leave(int slot) {
  if (slot >= 0) g_temporaries[slot].state = 0;
}

// Removes every temporary of the table, then ends the process as `signal` would have.
extern "C" void RemoveAndEnd(int signal) {
  for (Temporary& temporary : g_temporaries) {
    if (temporary.state.load() == 2) ::unlink(temporary.path);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  ::raise(signal);
}

// A name of eight letters no other file of `folder` has yet, beside the target.
std::string TemporaryName(const std::string& target, std::random_device& seed) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  name += ".ternwick-";
  for (int k = 0; k < 8; ++k) name += kLetters[seed() % (sizeof kLetters - 1)];
  return name;
}

// Throws TFileError "Cannot write <what>[: <reason>]" about `path`.
[[noreturn]] void Fail(const std::string& path, const std::string& what, int reason) {
  throw TFileError("Cannot write " + what +
                       (reason != 0 ? std::string(": ") + TError::SystemMessage(reason) : ""),
                   path);
}

// Writes all of `bytes` to `descriptor`; false with errno set when a write fails.
bool WriteAll(int descriptor, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// The common path of Write and Make: a new temporary file beside the target, filled by
// `bytes` or by `fill`, flushed to disk, checked and renamed over the target.
void Replace(const std::string& path, const std::string& what, const std::string_view* bytes,
             const std::function<void(const std::string&)>& fill,
             const std::function<void(const std::string&)>& check) {
  const std::string target = TAtomicFile::Target(path, what);
  // A file replaced keeps its permissions; a new one has those of any new file (the
  // process's umask applies).
  struct stat before {};
  const bool replacing = ::stat(target.c_str(), &before) == 0;
  // A new file of a name no other has, beside the target so that the rename stays on
  // its disk, entered in the table of temporaries before it exists.
  std::string temporary;
  int descriptor = -1;
  int slot = -1;
  std::random_device seed;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    temporary = TemporaryName(target, seed);
    slot = Enter(temporary);
    errno = 0;
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      const int reason = errno;
      Leave(slot);
      slot = -1;
      errno = reason;
      if (reason != EEXIST) break;
    }
  }
  if (descriptor < 0) Fail(path, what, errno);
  auto remove = [&] {
    std::remove(temporary.c_str());
    Leave(slot);
  };
  auto abandon = [&](int reason) {
    if (descriptor >= 0) ::close(descriptor);
    remove();
    Fail(path, what, reason);
  };
  if (bytes != nullptr && !WriteAll(descriptor, *bytes)) abandon(errno);
  if (fill) {
    // The filler writes the file under its own name; it is reopened to be flushed.
    ::close(descriptor);
    descriptor = -1;
    try {
      fill(temporary);
    } catch (...) {
      remove();
      throw;
    }
    descriptor = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) abandon(errno);
  }
  if (replacing && ::fchmod(descriptor, before.st_mode & 07777) != 0) abandon(errno);
  if (::fsync(descriptor) != 0) abandon(errno);
  const int closed = ::close(descriptor);
  descriptor = -1;
  if (closed != 0) abandon(errno);
  if (check) {
    try {
      check(temporary);
    } catch (...) {
      remove();
      throw;
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) abandon(errno);
  Leave(slot);
}

}  // namespace

void TAtomicFile::Write(const std::string& path, std::string_view bytes, const std::string& what,
                        const std::function<void(const std::string&)>& check) {
  Replace(path, what, &bytes, {}, check);
}

void TAtomicFile::Make(const std::string& path, const std::string& what,
                       const std::function<void(const std::string&)>& fill,
                       const std::function<void(const std::string&)>& check) {
  Replace(path, what, nullptr, fill, check);
}

bool TAtomicFile::SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool TAtomicFile::HoldsModel(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::ifstream file(path, std::ios::binary);
  char head[4096];
  file.read(head, sizeof head);
  const std::string_view start(head, static_cast<size_t>(file.gcount()));
  constexpr std::string_view kOpening = "Metapopulation";
  const std::string_view bom = "\xEF\xBB\xBF";
  const std::string_view text = start.substr(0, bom.size()) == bom ? start.substr(bom.size()) : start;
  if (text.substr(0, kOpening.size()) == kOpening) return true;
  // Another text (not a binary file such as a study, nor a large one) is a model when it
  // reads as one.
  constexpr off_t kLargestHandWritten = off_t{64} << 20;
  if (start.find('\0') != std::string_view::npos || status.st_size > kLargestHandWritten) {
    return false;
  }
  try {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 1));
    return patches && patches->GetNumPatches() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

void TAtomicFile::Guard(const std::string& path, const std::string& what,
                        const std::vector<std::string>& inputs, bool overwrite) {
  for (const std::string& input : inputs) {
    if (!input.empty() && SameFile(path, input)) {
      throw TFileError("Cannot write " + what + ": " + path + " is " + input +
                           ", which this command reads; it is never replaced",
                       path);
    }
  }
  if (!overwrite && HoldsModel(path)) {
    throw TFileError("Cannot write " + what + ": " + path +
                         " holds a model file, which is replaced only when asked (--overwrite; "
                         "overwrite = TRUE in R, overwrite=True in Python)",
                     path);
  }
}

void TAtomicFile::RemoveOnSignals() {
  struct sigaction handler {};
  handler.sa_handler = RemoveAndEnd;
  sigemptyset(&handler.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller ignores (nohup's HUP) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handler, nullptr);
  }
}

}  // namespace ternwick
