#include "writer/TAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "model/TError.h"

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
  // A new file of a name no other has, with the permissions of any new file (the
  // process's umask applies), beside the target so that the rename stays on its disk.
  std::string temporary;
  int descriptor = -1;
  std::random_device seed;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    temporary = target + ".tmp-" + std::to_string(seed()) + "-" + std::to_string(attempt);
    errno = 0;
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) Fail(path, what, errno);
  auto abandon = [&](int reason) {
    if (descriptor >= 0) ::close(descriptor);
    std::remove(temporary.c_str());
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
      std::remove(temporary.c_str());
      throw;
    }
    descriptor = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) abandon(errno);
  }
  if (::fsync(descriptor) != 0) abandon(errno);
  const int closed = ::close(descriptor);
  descriptor = -1;
  if (closed != 0) abandon(errno);
  if (check) {
    try {
      check(temporary);
    } catch (...) {
      std::remove(temporary.c_str());
      throw;
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) abandon(errno);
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

}  // namespace ternwick
