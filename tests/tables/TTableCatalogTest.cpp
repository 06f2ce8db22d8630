#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "model/TError.h"
#include "tables/TTableCatalog.h"

using namespace ternwick;

namespace {

// Every table is declared once, under a name of its own, with a producer of one file's
// rows (but the across-files table) and named, typed and explained columns; only whole
// and text columns mark that they may be missing.
TEST(TTableCatalogTest, EveryTableIsDeclaredOnceWithDistinctColumns) {
  std::set<std::string> names;
  for (const TTableDeclaration& declaration : TTableCatalog::All()) {
    SCOPED_TRACE(declaration.name);
    const TRangeTable table = TTableCatalog::Named(declaration.name);
    EXPECT_EQ(&TTableCatalog::Of(table), &declaration);
    EXPECT_TRUE(names.insert(declaration.name).second);
    EXPECT_EQ(declaration.producer == nullptr, table == TRangeTable::kAcrossFiles);
    EXPECT_FALSE(declaration.meaning.empty());
    std::set<std::string> columns;
    for (const TTableColumn& column : declaration.columns) {
      EXPECT_TRUE(columns.insert(column.name).second) << column.name;
      EXPECT_FALSE(column.meaning.empty()) << column.name;
      EXPECT_NE(column.kind, TCell::kMissing) << column.name;
      EXPECT_FALSE(column.mayBeMissing && column.kind == TCell::kNumber) << column.name;
    }
  }
  EXPECT_EQ(names.size(), TTableCatalog::All().size());
}

TEST(TTableCatalogTest, AnUnknownNameListsTheTables) {
  EXPECT_THAT([] { TTableCatalog::Named("Metrics"); },
              ::testing::ThrowsMessage<TArgumentError>(::testing::StartsWith(
                  "No table is called 'Metrics'; the tables are metrics, patches, long,")));
}

}  // namespace
