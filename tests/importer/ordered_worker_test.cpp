#include "importer/ordered_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Items are taken in the order given, across batches; the first failure stops the taking and
// comes back to the caller, and nothing after the failing item is taken.
TEST(OrderedWorker, TakesInOrderAndStopsAtTheFirstFailure) {
  const struct {
    int fail_at;  // -1: none
    size_t batch;
  } cases[] = {{-1, 1}, {-1, 7}, {-1, 1000}, {0, 7}, {13, 7}, {13, 1}, {999, 1000}};
  for (const auto& c : cases) {
    std::vector<int> taken;
    Status last;
    {
      OrderedWorker<int> worker(
          [&](int& item) {
            if (item == c.fail_at) return Status::Error("item " + std::to_string(item));
            taken.push_back(item);
            return Status();
          },
          c.batch);
      for (int i = 0; i < 1000 && last.ok(); ++i) last = worker.Add(i);
      if (last.ok()) last = worker.Drain();
      EXPECT_EQ(worker.Drain().ok(), last.ok()) << "the failure stays";
    }
    const int expected = c.fail_at < 0 ? 1000 : c.fail_at;
    ASSERT_EQ(taken.size(), static_cast<size_t>(expected)) << c.fail_at << " " << c.batch;
    for (int i = 0; i < expected; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
    if (c.fail_at >= 0) {
      EXPECT_EQ(last.message(), "item " + std::to_string(c.fail_at));
    } else {
      EXPECT_TRUE(last.ok());
    }
  }
}

}  // namespace
}  // namespace korvane
