// Micro-benchmarks of the reader, the number conversions, the table and the analyses
// on large synthetic collections.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "analysis/TCentroidTools.h"
#include "app/TernwickApp.h"
#include "geometry/TPointTools.h"
#include "model/TModelResults.h"
#include "model/TNumberTools.h"
#include "reader/TMPParser.h"

using namespace ternwick;

namespace {

// A model text of `patches` x `years` in the shape of real output.
std::string ModelText(int patches, int years) {
  // The fixed seed repeats the same text from run to run of one build, which keeps timings
  // comparable. Another compiler may give other numbers, because the order of two draws within one
  // expression is not fixed.
  std::mt19937 random(1);
  std::uniform_real_distribution<double> coord(0, 500);
  std::string text = "Model\n";
  for (int i = 1; i <= patches; ++i) {
    text += "Site " + std::to_string(i) + "," + std::to_string(coord(random)) + "," +
            std::to_string(coord(random)) + ",1000,0.5,1,0,0.1,,TRUE,habitat.KCH\n";
  }
  text += "Migration\nPop. ALL\n";
  for (int t = 0; t < years; ++t) text += "1000 10 900 1100\n";
  // Blocks are written from the highest number down, so for three patches the order is Pop. 3,
  // Pop. 2, Pop. 1. A reader must place a block by the number in its header, not by its position.
  for (int i = patches; i >= 1; --i) {
    text += "Pop. " + std::to_string(i) + "\n";
    for (int t = 0; t < years; ++t) {
      // Builds a population with one decimal from two draws: 12345 and 7 give "12345.7", followed
      // by three constant statistics. The whole part stays below 20000.
      text += std::to_string(static_cast<int>(random() % 20000)) + "." +
              std::to_string(random() % 10) + " 12.5 100 200\n";
    }
  }
  return text;
}

// A collection of `patches` x `years` with random positive and zero populations.
std::unique_ptr<TPatches> Collection(int patches, int years) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> coord(0, 1000);
  auto collection = std::make_unique<TPatches>();
  for (int i = 0; i < patches; ++i) {
    auto patch =
        std::make_unique<TPatch>("P" + std::to_string(i), "", coord(random), coord(random));
    for (int t = 0; t < years; ++t) {
      // About one draw in four gives an empty year; the others give a whole number from 0 to 4999.
      // Years run without gaps from 2000.
      patch->SetYear(2000 + t, random() % 4 == 0 ? 0.0 : static_cast<double>(random() % 5000));
    }
    // release() ends the unique_ptr's ownership, so nothing in this function deletes the patch
    // after this call.
    collection->AddPatch(patch.release());
  }
  return collection;
}

// Discards output but reports success, so a stream on top of it stays usable and the timing covers
// formatting rather than a terminal or disk.
class NullBuffer : public std::streambuf {
 protected:
  // Reporting fewer than n characters would make the stream set its error state.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  // No buffer area is set, so characters put singly arrive here. Returning the character signals
  // success, where eof would signal failure.
  int_type overflow(int_type c) override { return c; }
};

// The text is built once, outside the timed loop. The input stream has to be new for each pass
// because reading consumes it, so copying the text into it is part of the measured time, as is
// freeing the patches.
void BM_LoadMP(benchmark::State& state) {
  const std::string text = ModelText(2000, 100);
  for (auto _ : state) {
    std::istringstream input(text);
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000));
    benchmark::DoNotOptimize(patches.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadMP)->Unit(benchmark::kMillisecond);

// The same reading keeping every statistic: sd, min and max per patch and year, and the
// model's results.
void BM_LoadMPWithStatistics(benchmark::State& state) {
  const std::string text = ModelText(2000, 100);
  for (auto _ : state) {
    std::istringstream input(text);
    // New results for each pass keep one reading from adding to the last. The text is the same as
    // in BM_LoadMP, so the difference between the two timings is the cost of the statistics.
    TModelResults results;
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000, &results));
    benchmark::DoNotOptimize(patches.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadMPWithStatistics)->Unit(benchmark::kMillisecond);

void BM_ParseDouble(benchmark::State& state) {
  const std::vector<std::string> texts = {"11702.4", "0.5", "1234", "1.5e3", "-0.003", "nan"};
  for (auto _ : state) {
    for (const std::string& text : texts) benchmark::DoNotOptimize(TNumberTools::ParseDouble(text));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseDouble);

void BM_FormatDouble(benchmark::State& state) {
  // The values need different numbers of digits to read back exactly: 0.5 needs one, 1234567 needs
  // seven, and 0.1 + 0.2, which is 0.30000000000000004, needs seventeen.
  const std::vector<double> values = {11702.4, 0.5, 1234, 1234567.0, 0.1 + 0.2, 4.2e-7};
  char buffer[TNumberTools::kMaxDoubleChars];
  for (auto _ : state) {
    for (double value : values) benchmark::DoNotOptimize(TNumberTools::FormatDouble(value, buffer));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_FormatDouble);

void BM_MakeYearList(benchmark::State& state) {
  const auto patches = Collection(10000, 500);
  for (auto _ : state) benchmark::DoNotOptimize(TCentroidTools::MakeYearList(patches.get()));
}
BENCHMARK(BM_MakeYearList)->Unit(benchmark::kMicrosecond);

void BM_PopulationTable(benchmark::State& state) {
  const auto patches = Collection(2000, 1000);
  NullBuffer sink;
  std::ostream out(&sink);
  for (auto _ : state) WritePopulationTable(patches.get(), ",", out);
  // Counts patch-years, two million a pass. The two factors repeat the arguments of Collection
  // above and must change with them.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2000 * 1000));
}
BENCHMARK(BM_PopulationTable)->Unit(benchmark::kMillisecond);

void BM_WeightedMeansSeries(benchmark::State& state) {
  const auto patches = Collection(10000, 500);
  for (auto _ : state) {
    const std::unique_ptr<TCentroids> series(TCentroidTools::WeightedMeans(patches.get()));
    benchmark::DoNotOptimize(series.get());
  }
}
BENCHMARK(BM_WeightedMeansSeries)->Unit(benchmark::kMillisecond);

void BM_MeansSeries(benchmark::State& state) {
  const auto patches = Collection(10000, 500);
  for (auto _ : state) {
    const std::unique_ptr<TCentroids> series(TCentroidTools::Means(patches.get()));
    benchmark::DoNotOptimize(series.get());
  }
}
BENCHMARK(BM_MeansSeries)->Unit(benchmark::kMillisecond);

void BM_SubpopulationWeightedMeans(benchmark::State& state) {
  const auto patches = Collection(10000, 500);
  for (auto _ : state) {
    const std::unique_ptr<TCentroids> series(
        TCentroidTools::GetSubpopulationWeightedMeans(patches.get(), 0.1, 'Y', true));
    benchmark::DoNotOptimize(series.get());
  }
}
// Iterations(1) replaces the library's own choice of repetitions, so the reported time is a single
// sample and varies more than the others.
BENCHMARK(BM_SubpopulationWeightedMeans)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MCPAreas(benchmark::State& state) {
  const auto patches = Collection(10000, 500);
  for (auto _ : state) benchmark::DoNotOptimize(TCentroidTools::GetMCPAreas(patches.get()));
}
BENCHMARK(BM_MCPAreas)->Unit(benchmark::kMillisecond);

void BM_ConvexHullMillion(benchmark::State& state) {
  std::mt19937 random(3);
  // Normally distributed points crowd around the centre, so very few of the million end up on the
  // hull.
  std::normal_distribution<double> coord(0, 100);
  std::vector<TPoint> points;
  for (int i = 0; i < 1000000; ++i) points.emplace_back(coord(random), coord(random));
  for (auto _ : state) benchmark::DoNotOptimize(TPointTools::FindConvexHull(points).size());
}
BENCHMARK(BM_ConvexHullMillion)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks registered above. It stands outside the unnamed
// namespace because main must be a global function.
BENCHMARK_MAIN();
