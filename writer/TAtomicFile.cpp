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

void TAtomicFile::Write(const std::string& path, std::string_view bytes, const std::string& what,
                        const std::function<void(const std::string&)>& check) {
  const std::string target = Target(path, what);
  auto fail = [&](int reason) {
    throw TFileError("Cannot write " + what +
                         (reason != 0 ? std::string(": ") + TError::SystemMessage(reason) : ""),
                     path);
  };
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
  if (descriptor < 0) fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      const int reason = errno;
      ::close(descriptor);
      std::remove(temporary.c_str());
      fail(reason);
    }
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(descriptor) != 0) {
    const int reason = errno;
    ::close(descriptor);
    std::remove(temporary.c_str());
    fail(reason);
  }
  if (::close(descriptor) != 0) {
    const int reason = errno;
    std::remove(temporary.c_str());
    fail(reason);
  }
  if (check) {
    try {
      check(temporary);
    } catch (...) {
      std::remove(temporary.c_str());
      throw;
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    std::remove(temporary.c_str());
    fail(reason);
  }
}

}  // namespace ternwick
