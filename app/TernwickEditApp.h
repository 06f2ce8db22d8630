#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ternwick {

// The TernwickEdit command: `TernwickEdit [--set EDIT]... [--edits FILE] [--strip-results]
// MODEL -o OUT` (TModelEditor), `--vary LOW HIGH -n N` and `--design FILE --out-dir DIR
// MODEL` (TDesign). Writes MODEL with the edits made to OUT. `args` are the
// arguments after the program name. Returns the exit status: 0 when OUT is written, 1
// after the usage or any failure, whose message goes to `err`; then no OUT is left.
int RunTernwickEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string TernwickEditUsage();

}  // namespace ternwick
