// libFuzzer target: arbitrary bytes as a model file, read as the long table that the R
// and Python packages get (the reader writing each block straight into the columns,
// on one thread and on two) and, the usual way, into patches whose year-first rows are
// then regrouped patch by patch. Both must fail with the same message or give the same
// cells, bit for bit (any NaN for a NaN). The first eight bytes, when present, are the
// start year.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FuzzTempDir.h"
#include "TestTables.h"
#include "tables/TTableReader.h"

using namespace ternwick;
using testtables::LongFromPatchRows;
using testtables::SameTables;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzTempDir folder;
  TRangeSettings settings;
  settings.startYear = 2000;
  if (size >= sizeof settings.startYear) {
    std::memcpy(&settings.startYear, data, sizeof settings.startYear);
    data += sizeof settings.startYear;
    size -= sizeof settings.startYear;
  }
  // Rows in either order, as the start year's lowest bit says.
  settings.order = (settings.startYear & 1) != 0 ? TPatchOrder::kIndex : TPatchOrder::kName;
  const std::string path = folder.Path() + "/model.mp";
  {
    std::ofstream model(path, std::ios::binary | std::ios::trunc);
    model.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!model) std::abort();
  }

  std::string failure;
  std::ostringstream notes;
  TTable expected;
  try {
    TModelResults results;
    const std::unique_ptr<TPatches> patches =
        TRangeTables::Load({path, TRangeTable::kPatches}, settings, notes, &results);
    expected = LongFromPatchRows(patches.get(), path, results, settings);
  } catch (const std::runtime_error& refused) {
    failure = refused.what();
  }

  for (const size_t threads : {1u, 2u}) {
    const TTableReader::Result got =
        TTableReader::Read({path}, TRangeTable::kLong, settings, threads, true);
    if (!failure.empty()) {
      if (got.failures.size() != 1 || got.failures[0].message != failure) std::abort();
      continue;
    }
    if (!got.failures.empty() || !SameTables(got.table, expected)) std::abort();
    std::string gotNotes;
    for (const std::string& note : got.notes) gotNotes += note;
    if (gotNotes != notes.str()) std::abort();
  }
  return 0;
}
