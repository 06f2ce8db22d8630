/*
 * Tops up the buffer that Next searches for line feeds, and words the error for input whose lines
 * end in CR alone.
 */
#include "reader/TLineReader.h"

#include <algorithm>
#include <stdexcept>

#include "model/TError.h"

namespace ternwick {

std::string TLineReader::CarriageReturnsOnly(const std::string& source) {
  return (source.empty() ? std::string("The model input") : source) +
         " has line ends of a carriage return (CR) alone; model files have lines that end "
         "in a line feed (LF) or CR LF";
}

// Moving or growing the buffer invalidates the view the previous Next gave out, so a caller must
// copy a line it keeps.
void TLineReader::Refill() {
  const size_t pending = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(&buffer_[0], &buffer_[begin_], pending);
    scan_ -= begin_;
    begin_ = 0;
    end_ = pending;
  }
  if (pending > kMaxLine) {
    // Without any line feed the whole input counts as one line, so a large CR-only file ends up
    // here.
    if (!sawLineFeed_ && std::memchr(&buffer_[0], '\r', pending) != nullptr) {
      throw TFormatError(CarriageReturnsOnly(source_), source_, lineNumber_);
    }
    std::string text = "Line " + std::to_string(lineNumber_ + 1);
    if (!source_.empty()) text += " of " + source_;
    throw TFormatError(text + " is longer than 64 MiB: this is not a model file", source_,
                       lineNumber_ + 1);
  }
  if (end_ == buffer_.size()) {  // one very long line
    // Sizes double from 64 KiB to 64 MiB, then gain 64 KiB + 1. As pending is at most kMaxLine
    // here, the read below has room; a request for 0 bytes would return 0 and pass for the end.
    buffer_.resize(std::min(buffer_.size() * 2, kMaxLine + kChunk + 1));
  }
  const size_t got = read_(&buffer_[end_], buffer_.size() - end_);
  if (got == 0) atEnd_ = true;
  end_ += got;
}

}  // namespace ternwick
