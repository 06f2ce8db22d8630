#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "model/TError.h"
#include "tables/TTableCatalog.h"

using namespace ternwick;

namespace {

// Every table is declared once, under a name of its own, with named, typed and
// explained columns; only whole and text columns mark that they may be missing.
TEST(TTableCatalogTest, EveryTableIsDeclaredOnceWithDistinctColumns) {
  std::set<std::string> names;
  for (int k = 0; k < static_cast<int>(TTableCatalog::All().size()); ++k) {
    const TRangeTable table = static_cast<TRangeTable>(k);
    const TTableDeclaration& declaration = TTableCatalog::Of(table);
    SCOPED_TRACE(declaration.name);
    EXPECT_EQ(declaration.table, table);
    EXPECT_TRUE(names.insert(declaration.name).second);
    EXPECT_EQ(TTableCatalog::Named(declaration.name), table);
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
