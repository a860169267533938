/*
 * Runs runInOrder with callbacks that record what the pool does, then checks the record. The first
 * test makes workers finish out of turn and measures how far they get ahead of delivery; the
 * second throws from each callback in turn and expects the exception in the caller.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "ordered_pool.h"

namespace matchpairs {
namespace {

// Items that finish out of order (later ones faster) are delivered in order,
// and no worker runs further ahead than the window.
TEST(OrderedPool, DeliversInOrderWithinTheWindow) {
  std::vector<std::size_t> order;
  std::atomic<std::size_t> delivered{0}, farthest{0};
  PoolCallbacks<std::size_t> calls;
  calls.work = [&](std::size_t i) {
    // Items start at 3, so 3 + delivered is the next index due for delivery.
    std::size_t ahead = i - (3 + delivered.load());
    std::size_t seen = farthest.load();
    // A failed exchange reloads seen, so the loop ends once the stored maximum is at least ahead.
    while (ahead > seen && !farthest.compare_exchange_weak(seen, ahead)) {
    }
    // Item 40 sleeps 2000 microseconds, item 79 only 50.
    std::this_thread::sleep_for(std::chrono::microseconds((40 - i % 40) * 50));
    return i * i;
  };
  calls.deliver = [&](std::size_t i, std::size_t &&r) {
    EXPECT_EQ(r, i * i);
    order.push_back(i);
    ++delivered;
  };
  runInOrder(3, 203, 6, 8, calls);
  ASSERT_EQ(order.size(), 200u);
  for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], k + 3);
  EXPECT_LE(farthest.load(), 8u);
}

TEST(OrderedPool, FailuresStopTheRunAndComeBack) {
  PoolCallbacks<int> calls;
  std::atomic<int> ran{0};
  calls.work = [&](std::size_t i) -> int {
    ++ran;
    if (i == 5) throw std::runtime_error("work failed");
    return 0;
  };
  calls.deliver = [](std::size_t, int &&) {};
  EXPECT_THROW(runInOrder(0, 100000, 4, 16, calls), std::runtime_error);
  EXPECT_LT(ran.load(), 100);

  calls.work = [](std::size_t) { return 1; };
  calls.deliver = [](std::size_t i, int &&) {
    if (i == 2) throw std::logic_error("cannot write");
  };
  EXPECT_THROW(runInOrder(0, 100000, 4, 16, calls), std::logic_error);
  runInOrder(5, 5, 4, 16, calls);  // nothing to do
}

}  // namespace
}  // namespace matchpairs
