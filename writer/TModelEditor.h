#pragma once

#include <functional>
#include <string>
#include <vector>

#include "writer/TModelEdit.h"

namespace ternwick {

// Writes a model file in the program's layout with some of its values changed, and every
// other byte as it was: line ends, the byte after "map=", trailing spaces, comments, the
// title and every other line. A patch field is replaced between its commas, a matrix
// element as one word of its row (the spaces around it kept), a setting or threshold as
// the word of its line; an edit that leaves a value as it was leaves its bytes. An edited
// number is the shortest plain decimal that reads back exactly. With any edit (or
// stripResults) the output leaves out the results: the lines from "Simulation results"
// up to, not including, "-End of file-".
class TModelEditor {
 public:
  struct Options {
    bool stripResults = false;
    // Whether an existing output that holds a model file may be replaced (the model
    // itself and `inputs` never are).
    bool overwrite = false;
    // Other files the command reads, never written over (a design's table).
    std::vector<std::string> inputs;
    // Asked once the edited file is checked, just before it is renamed into place: true
    // stops the edit, which then throws TCancelledError and writes nothing. The packages
    // pass their interpreters' interrupts through it.
    std::function<bool()> interrupted;
    // Told what a user should know of a file written: a run's damaged results (a run cut
    // short), which any edit or stripResults leaves out, are no failure.
    std::function<void(const std::string&)> note;
    // Called with the written bytes before they are read back; tests use it to show that
    // the read-back catches a value that does not read as asked.
    std::function<void(std::string&)> beforeReadBack;
  };

  // The edited text of `model`, the bytes of a file named `source` in the program's
  // layout. Throws TArgumentError naming the edit for an edit that cannot be made (an
  // unknown target, a patch or element that does not exist, a value out of range), and
  // TFormatError for a file that is not in the layout.
  static std::string Apply(const std::string& model, const std::string& source,
                           const std::vector<TModelEdit>& edits, bool stripResults);

  // Reads `modelPath` (it must read without fault), applies `edits` and writes the result
  // to `outPath` through a temporary file in its folder, read back and checked before it
  // is renamed into place: a failure leaves no file. Throws TArgumentError, TFileError or
  // TFormatError; `outPath` naming the model itself or one of options.inputs, naming
  // something other than a regular file, or (unless options.overwrite) an existing file
  // that holds a model, is refused. TCancelledError when options.interrupted says so.
  static void Edit(const std::string& modelPath, const std::string& outPath,
                   const std::vector<std::string>& edits, const Options& options);

  // Edit for a model already read and checked: `model` holds the bytes of `modelPath`,
  // which read without fault and is in the program's layout. A design writes many files
  // from one model this way, reading it once.
  static void EditRead(const std::string& model, const std::string& modelPath,
                       const std::string& outPath, const std::vector<std::string>& edits,
                       const Options& options);
  static void EditRead(const std::string& model, const std::string& modelPath,
                       const std::string& outPath, const std::vector<TModelEdit>& edits,
                       const Options& options);

  // The shortest plain decimal that reads back as `value` exactly, without an exponent
  // ("0.00001", "1200", "-2.5"); "0" for zero.
  static std::string PlainDecimal(double value);

  // Refuses a model that is not a regular file (a pipe, a process substitution): the
  // editor reads a model twice, to check it and to copy its bytes. Throws TFileError.
  static void RequireFile(const std::string& path);

  // Reads the whole file at `path`, named `what` in messages. Throws TFileError
  // "Cannot open <what> <path>: <reason>".
  static std::string ReadWhole(const std::string& path, const std::string& what = "model file");
};

}  // namespace ternwick
