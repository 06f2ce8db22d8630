#pragma once

// A private folder for a fuzz target's files, made once per process with mkdtemp and
// removed, with what it holds, when the process ends.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class FuzzTempDir {
 public:
  FuzzTempDir() {
    char pattern[] = "/tmp/ternwick-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  FuzzTempDir(const FuzzTempDir&) = delete;
  FuzzTempDir& operator=(const FuzzTempDir&) = delete;
  ~FuzzTempDir() {
    if (DIR* dir = opendir(path_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") std::remove((path_ + "/" + name).c_str());
      }
      closedir(dir);
    }
    rmdir(path_.c_str());
  }

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
