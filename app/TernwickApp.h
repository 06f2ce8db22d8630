#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ternwick {

// The Ternwick command: `Ternwick file start_year delimiter`. Reads the model file and
// writes "Populations loaded: N", then one line per year with every patch's
// x:y:population, to `out`. `args` are the arguments after the program name.
// Returns the exit status: 0 after a complete table, 1 after the usage message or any
// failure, whose message goes to `err`.
int RunTernwick(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

class TPatches;

// Writes the header line and one line per year of the collection's year list to `out`:
// the year, the delimiter, then "x:y:population" of each patch that has the year, in
// name order, each followed by the delimiter unless it belongs to the last patch in
// name order. Flushes every line. Throws std::runtime_error when a write fails.
void WritePopulationTable(TPatches* patches, const std::string& delimiter, std::ostream& out);

}  // namespace ternwick
