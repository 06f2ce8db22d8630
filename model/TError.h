#pragma once

#include <stdexcept>
#include <string>

namespace ternwick {

// The failures of reading and measuring model files, by kind, so that every face can
// tell them apart by type rather than by message: a file that cannot be opened or read
// (TFileError), a malformed or damaged model (TFormatError), a bad value given
// (TArgumentError) and a reading that was stopped (TCancelledError). The message is the
// plain text every face shows.
class TError : public std::runtime_error {
 public:
  enum class Kind { kOther, kFile, kFormat, kArgument, kCancelled };

  explicit TError(const std::string& message, Kind kind = Kind::kOther, std::string file = "",
                  long line = 0);

  Kind GetKind() const { return kind_; }
  // The model file the failure is about, empty when none is known.
  const std::string& GetFile() const { return file_; }
  // The line of the file where the fault was found (from 1), 0 when none is known.
  long GetLine() const { return line_; }

  // "file", "format", "argument", "cancelled", or "" for kOther.
  static const char* KindName(Kind kind);

  // The system's text for the error number `error` ("No such file or directory"), safe
  // on any thread.
  static std::string SystemMessage(int error);

 private:
  Kind kind_;
  std::string file_;
  long line_;
};

// `file` cannot be opened or read, or is not a file to read (a pipe where only regular
// files are taken).
class TFileError : public TError {
 public:
  TFileError(const std::string& message, const std::string& file)
      : TError(message, Kind::kFile, file) {}
};

// The model is malformed or damaged; `line` is where the reading found it, when known.
class TFormatError : public TError {
 public:
  TFormatError(const std::string& message, const std::string& file, long line = 0)
      : TError(message, Kind::kFormat, file, line) {}
};

// A value given to Ternwick is outside what it takes.
class TArgumentError : public TError {
 public:
  explicit TArgumentError(const std::string& message) : TError(message, Kind::kArgument) {}
};

// The reading was stopped from outside (Ctrl-C, another file's failure).
class TCancelledError : public TError {
 public:
  explicit TCancelledError(const std::string& message) : TError(message, Kind::kCancelled) {}
};

}  // namespace ternwick
