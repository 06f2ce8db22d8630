#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ternwick {

// Writes a file whole or not at all: the bytes go to a new file of a unique name beside
// the target, are flushed to disk, may be checked, and the file is then renamed into
// place. Every failure removes the temporary file, so a reader never sees half a file,
// and nothing but a regular file (or the regular file a symbolic link names) is ever
// replaced; a file replaced keeps its permissions. The temporary is a hidden file of a
// short name (".ternwick-" and eight letters), so that any name the target may have
// leaves room for it. Pictures, studies, edited models and designs all write through it.
class TAtomicFile {
 public:
  // The file a write to `path` replaces: `path` itself when it does not exist or is a
  // regular file, the regular file it links to when it is a symbolic link (the link
  // stays; a dangling link is itself replaced). Throws TFileError "Cannot write <what>:
  // it exists and is not a regular file" for a device, a pipe or a folder.
  static std::string Target(const std::string& path, const std::string& what);

  // Writes `bytes` to `path` (see Target). `what` names the file in messages ("picture
  // a.svg"). `check`, when given, is called with the temporary file's path once it is
  // complete on disk; whatever it throws is passed on after the temporary is removed.
  // Throws TFileError "Cannot write <what>: <reason>".
  static void Write(const std::string& path, std::string_view bytes, const std::string& what,
                    const std::function<void(const std::string& temporary)>& check = {});

  // Makes the file at `path` as Write does, its bytes written by `fill`: it is given the
  // temporary path (an empty file it may replace) and writes the file whole there. What
  // `fill` or `check` throws is passed on after the temporary file is removed.
  static void Make(const std::string& path, const std::string& what,
                   const std::function<void(const std::string& temporary)>& fill,
                   const std::function<void(const std::string& temporary)>& check = {});

  // Whether `a` and `b` both exist and are the same file (the same device and inode).
  static bool SameFile(const std::string& a, const std::string& b);

  // Whether the file at `path` exists and reads as a model file: its first line opens
  // with "Metapopulation" (every file of the modelling program, and the hand-written
  // kind), or it is a text that the reader reads as a model with patches.
  static bool HoldsModel(const std::string& path);

  // Refuses, before any work, to write `what` to `path` over one of `inputs` (the files
  // a command reads, never replaced, by whatever path names them), or, unless
  // `overwrite`, over an existing file that holds a model (HoldsModel), whatever its
  // name. Throws TFileError "Cannot write <what>: ..." naming the file and the way out.
  static void Guard(const std::string& path, const std::string& what,
                    const std::vector<std::string>& inputs, bool overwrite);

  // Makes INT, TERM and HUP remove the temporary files being written before the process
  // ends as the signal would end it. The command-line tools call it first thing; the R
  // and Python packages, whose interpreters own the signals, stop their writers by
  // polling instead.
  static void RemoveOnSignals();
};

}  // namespace ternwick
