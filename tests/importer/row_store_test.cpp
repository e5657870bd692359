#include "importer/row_store.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

PriceRow Row(int32_t day, uint32_t source) {
  PriceRow row;
  row.day = day;
  row.source = source;
  row.line = static_cast<uint32_t>(day * 7);
  row.bar = SeriesBar{1.5f, 2, 1, static_cast<float>(day), day * 10.0, 0};
  return row;
}

// Whatever the budget, each code's rows come back in the order they were added, codes ascending;
// a small budget puts the rows aside again and again in a file that has no name in the folder.
TEST(RowStore, RowsComeBackByCodeInTheOrderAddedWhateverTheBudget) {
  testing::TempDir folder;
  std::map<int, std::vector<PriceRow>> added;
  for (size_t budget : {size_t{0}, size_t{1000}, kRowStoreBytes}) {
    RowStore store(budget, folder.path());
    added.clear();
    for (int32_t day = 0; day < 500; ++day) {
      for (int code : {9999, 1301, 1001, 4000 + day % 7}) {
        const PriceRow row = Row(day, static_cast<uint32_t>(code));
        ASSERT_TRUE(store.Add(code, row).ok());
        added[code].push_back(row);
      }
    }
    EXPECT_EQ(store.rows(), 2000);
    EXPECT_EQ(store.spills() > 0, budget < kRowStoreBytes) << budget;
    EXPECT_TRUE(store.has(1001));
    EXPECT_FALSE(store.has(1002));
    EXPECT_EQ(testing::ListFiles(folder.path()), "");  // nothing left behind with a name
    std::vector<int> codes;
    ASSERT_TRUE(store
                    .ForEachCode([&](int code, std::vector<PriceRow>& rows) {
                      codes.push_back(code);
                      const std::vector<PriceRow>& want = added.at(code);
                      EXPECT_EQ(rows.size(), want.size()) << code;
                      for (size_t i = 0; i < rows.size() && i < want.size(); ++i) {
                        EXPECT_EQ(rows[i].day, want[i].day) << code;
                        EXPECT_EQ(rows[i].line, want[i].line) << code;
                        EXPECT_EQ(rows[i].bar, want[i].bar) << code;
                      }
                      return Status();
                    })
                    .ok());
    EXPECT_EQ(codes.size(), added.size());
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  }
}

TEST(RowStore, AFailureOfTheVisitStopsIt) {
  RowStore store;
  ASSERT_TRUE(store.Add(1301, Row(1, 0)).ok());
  ASSERT_TRUE(store.Add(1302, Row(1, 0)).ok());
  int visits = 0;
  const Status status = store.ForEachCode([&](int, std::vector<PriceRow>&) {
    ++visits;
    return Status::Error("stop");
  });
  EXPECT_EQ(status.message(), "stop");
  EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace korvane
