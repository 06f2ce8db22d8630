#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ternwick {

// The TernwickRange command: `TernwickRange [options] file start_year`. Reads the model
// file and writes the yearly range metrics (or, with --patches, one row per patch and
// year) as CSV, TSV or JSON to `out`, and with --svg a picture of the range's movement.
// `args` are the arguments after the program name. Returns the exit status: 0 after
// complete output (and after --help or --version), 1 after any failure, whose message
// goes to `err` (followed by the usage for a faulty command line).
int RunTernwickRange(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text that --help prints.
std::string TernwickRangeUsage();

}  // namespace ternwick
