#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ternwick {

// Hands out the lines of a byte source one at a time, without their line feed and
// without one trailing carriage return. A last line without a line feed is a line too.
class TLineReader {
 public:
  // `read` fills up to n bytes at the pointer and returns how many; 0 at the end.
  using ReadFn = std::function<size_t(char*, size_t)>;

  // Lines longer than this are refused: no model line comes near it, and it keeps
  // memory bounded on inputs without line ends (/dev/zero, NUL-filled files).
  static constexpr size_t kMaxLine = size_t{64} << 20;

  // `source` names the input in messages ("" for a stream without a name).
  TLineReader(ReadFn read, std::string source)
      : read_(std::move(read)), buffer_(kChunk), source_(std::move(source)) {}

  bool Next(std::string_view& line) {
    for (;;) {
      const void* found = scan_ < end_ ? std::memchr(&buffer_[scan_], '\n', end_ - scan_) : nullptr;
      if (found != nullptr) {
        sawLineFeed_ = true;
        const size_t stop = static_cast<size_t>(static_cast<const char*>(found) - &buffer_[0]);
        Emit(line, stop);
        begin_ = scan_ = stop + 1;
        return true;
      }
      scan_ = end_;
      if (atEnd_) {
        if (begin_ == end_) return false;
        Emit(line, end_);
        begin_ = scan_ = end_;
        return true;
      }
      Refill();
    }
  }

  long LineNumber() const { return lineNumber_; }
  const std::string& Source() const { return source_; }
  // True once a line has ended in a line feed.
  bool SawLineFeed() const { return sawLineFeed_; }
  // True when the first line began with a UTF-8 byte-order mark, which was skipped.
  bool SkippedByteOrderMark() const { return byteOrderMark_; }

  // The message for a file whose lines end in a carriage return alone, which reads as
  // one line. `source` is empty for a stream without a name.
  static std::string CarriageReturnsOnly(const std::string& source);

 private:
  static constexpr size_t kChunk = 1 << 16;
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  void Emit(std::string_view& line, size_t stop) {
    size_t length = stop - begin_;
    if (length > 0 && buffer_[begin_ + length - 1] == '\r') --length;
    line = std::string_view(&buffer_[begin_], length);
    ++lineNumber_;
    // A file saved again by some editors starts with a UTF-8 byte-order mark: the file
    // is read as it would be without it.
    if (lineNumber_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
      byteOrderMark_ = true;
    }
  }

  // Moves the pending bytes to the front and reads more; throws for a line over
  // kMaxLine.
  void Refill();

  ReadFn read_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // start of the next line
  size_t scan_ = 0;   // searched for a line feed up to here
  size_t end_ = 0;    // end of the bytes read
  bool atEnd_ = false;
  bool sawLineFeed_ = false;
  bool byteOrderMark_ = false;
  long lineNumber_ = 0;
  std::string source_;
};

}  // namespace ternwick
