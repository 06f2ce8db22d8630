/*
 * Reads a model file through TMPParser::LoadMP and judges what came back: a skipped byte-order
 * mark gives a note, a file without patches throws, and a file without results gives a note while
 * its patches are still returned.
 */
#include "tables/TModelLoader.h"

#include <ostream>
#include <stdexcept>

#include "analysis/TCentroidTools.h"
#include "model/TArgumentTools.h"
#include "model/TError.h"

namespace ternwick {

std::unique_ptr<TPatches> TModelLoader::Load(const std::string& file, long startYear,
                                             std::ostream& err, TModelResults* results,
                                             const std::atomic<bool>* cancel, size_t threads,
                                             TMPParser::TBlockColumns* columns,
                                             TMPParser::TFileKinds kinds) {
  std::unique_ptr<TPatches> patches;
  // The reading's own record, for its notes, when the caller keeps none.
  TModelResults own;
  own.withPatchStatistics = false;
  // From here on `results` is not null, so the byte-order mark and the time steps can be read
  // below without a test.
  if (results == nullptr) results = &own;
  if (columns != nullptr) {
    TArgumentTools::RequireNotNull(results, "TModelLoader::Load", "results");
    patches.reset(TMPParser::LoadMP(file, startYear, results, cancel, threads, columns, kinds));
  } else {
    patches.reset(TMPParser::LoadMP(file, startYear, results, cancel, threads, kinds));
  }
  if (results->byteOrderMark) {
    err << "Note: " << file
        << " begins with a UTF-8 byte-order mark, which was skipped: the file is read as "
           "it would be without one\n";
    err.flush();
  }
  if (patches->GetNumPatches() == 0) {
    throw TFormatError("No patch list found in " + file + ": it does not look like a model file",
                       file);
  }
  // Taken into columns, the populations are there as soon as the file has time steps.
  const bool noResults = columns != nullptr ? results->timeSteps == 0
                                            : TCentroidTools::MakeYearList(patches.get()).empty();
  // With `columns` the patches hold no populations, so their year list would be empty even for a
  // model that was run; the time steps decide instead.
  if (noResults) {
    err << "Note: " << file
        << " holds no simulation results (the model was saved before it was run)\n";
    err.flush();
  }
  return patches;
}

}  // namespace ternwick
