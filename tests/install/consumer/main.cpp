// Links the installed library as a project of its own would: headers under the
// ternwick/ prefix, names in namespace ternwick, and no C++ standard set by the consumer
// (the package asks for C++17). It reads a tiny model, then writes the metrics table of
// the model file given on the command line as CSV, which must equal TernwickRange's.
#include <ternwick/analysis/TCentroidTools.h>
#include <ternwick/model/TNumberTools.h>
#include <ternwick/reader/TMPParser.h>
#include <ternwick/tables/TRangeTables.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes each row as TernwickRange's CSV does: NA for a missing value.
class CsvSink : public ternwick::TRowSink {
 public:
  void Row(const std::vector<ternwick::TCell>& cells) override {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line += ',';
      const ternwick::TCell& cell = cells[i];
      if (cell.kind == ternwick::TCell::kWhole) {
        line += std::to_string(cell.whole);
      } else if (cell.kind == ternwick::TCell::kNumber && !std::isnan(cell.number)) {
        ternwick::TNumberTools::AppendShortest(line, cell.number);
      } else if (cell.kind == ternwick::TCell::kText) {
        line += std::string(cell.text);
      } else {
        line += "NA";
      }
    }
    std::cout << line << "\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::istringstream model("A,1,2,a.KCH\nMigration\nPop. ALL\n1\n2\nPop. 1\n10 0\n12 0\n");
  const std::unique_ptr<ternwick::TPatches> patches(ternwick::TMPParser::LoadMP(model, 2000));
  const std::vector<long> years = ternwick::TCentroidTools::MakeYearList(patches.get());
  if (years.size() != 2 || patches->GetPatch("A")->GetYear(2001) != 12) {
    std::cerr << "consumer read the tiny model wrongly\n";
    return 1;
  }
  if (argc != 3) return 0;
  ternwick::TRangeSettings settings;
  settings.startYear = std::stol(argv[2]);
  std::string header;
  for (const auto& column :
       ternwick::TRangeTables::ColumnsOf(ternwick::TRangeTable::kMetrics, settings)) {
    header += (header.empty() ? "" : ",") + column.name;
  }
  std::cout << header << "\n";
  CsvSink sink;
  std::ostringstream notes;
  ternwick::TRangeTables::Produce(argv[1], ternwick::TRangeTable::kMetrics, settings, sink, notes);
  return 0;
}
