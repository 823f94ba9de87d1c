#include "workarea/drawing_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace trv {
namespace {

// Each call of run() hands the job to the caller and to as many helpers as
// asked for (as far as there are helpers), each once, and returns only when
// all of them have returned; the helpers are kept from one call to the next.
TEST(DrawingThreads, RunCallsTheJobOnceOnEachOfTheThreadsAskedFor)
{
    const unsigned available = drawing::threads();
    ASSERT_GE(available, 1u);
    ASSERT_LE(available, 8u);
    std::set<std::thread::id> firstHelpers;
    for (const unsigned asked : {1u, 2u, available, available + 3}) {
        SCOPED_TRACE(asked);
        std::mutex mutex;
        std::multiset<std::thread::id> callers;
        std::atomic<int> finished{0};
        drawing::run(asked, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                std::lock_guard<std::mutex> lock(mutex);
                callers.insert(std::this_thread::get_id());
            }
            ++finished;
        });
        EXPECT_EQ(finished.load(), static_cast<int>(std::min(asked, available)));
        EXPECT_EQ(callers.count(std::this_thread::get_id()), 1u);
        EXPECT_EQ(std::set<std::thread::id>(callers.begin(), callers.end()).size(), callers.size());
        for (const std::thread::id id : callers) {
            if (id == std::this_thread::get_id())
                continue;
            if (asked == available) {
                firstHelpers.insert(id);
            } else if (asked > available) {
                EXPECT_EQ(firstHelpers.count(id), 1u) << "a helper started anew";
            }
        }
    }
}

// forEach calls the work once for every index, also with fewer indices
// than threads and with none.
TEST(DrawingThreads, ForEachTakesEveryIndexOnce)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> calls(count);
        drawing::forEach(count, [&](std::size_t i) { ++calls[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(calls[i].load(), 1) << i;
    }
}

} // namespace
} // namespace trv
