/*
 * Fills rows by column name and hands them to a sink, checking where each cell lands and which
 * mistakes are refused. Set returns the row so that calls chain, Emit passes the cells on in
 * column order, and the checks for a cell written twice or left out apply in builds without
 * NDEBUG.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tables/TRow.h"

using namespace ternwick;
using ::testing::ThrowsMessage;

namespace {

class Rows : public TRowSink {
 public:
  void Row(const std::vector<TCell>& cells) override { rows.push_back(cells); }
  std::vector<std::vector<TCell>> rows;
};

const std::vector<TTableColumn> kColumns = {
    {"year", TCell::kWhole, TColumnUnit::kYear, "the year"},
    {"total", TCell::kNumber, TColumnUnit::kIndividuals, "the total"}};

// Cells go to their columns by name, in whatever order they are written.
TEST(TRowTest, CellsByName) {
  TRow row(kColumns);
  Rows sink;
  // The total is set first yet must come out at index 1, its place in kColumns.
  row.Set("total", TCell::Number(12.5)).Set(row.Handle("year"), TCell::Whole(2000));
  row.Emit(sink);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0][0].whole, 2000);
  EXPECT_EQ(sink.rows[0][1].number, 12.5);
  EXPECT_TRUE(row.Has("year"));
  EXPECT_FALSE(row.Has("years"));
  EXPECT_THAT([&] { row.Handle("years"); },
              ThrowsMessage<std::logic_error>("TRow: the table has no column years"));
}

// A cell written twice, or a row handed on with a cell unwritten, is a programming error.
TEST(TRowTest, EveryCellOnce) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in builds without NDEBUG";
#else
  Rows sink;
  TRow twice(kColumns);
  twice.Set("year", TCell::Whole(2000));
  EXPECT_THAT([&] { twice.Set("year", TCell::Whole(2001)); },
              ThrowsMessage<std::logic_error>("TRow: the cell of year is written twice"));
  TRow missing(kColumns);
  missing.Set("year", TCell::Whole(2000));
  EXPECT_THAT([&] { missing.Emit(sink); },
              ThrowsMessage<std::logic_error>("TRow: the cell of total is not written"));
  // The refused Emit must throw before it calls the sink, or a half-filled row would have arrived
  // here.
  EXPECT_TRUE(sink.rows.empty());
#endif
}

}  // namespace
