/*
 * Checks OrderedPool, which runs a function on given items in worker threads and hands them back
 * through take in the order they were given. Both tests drive it the same way: give while the pool
 * is not full, otherwise take one result, and stop once every item is given and none is pending.
 * An exception thrown for an item comes back as the error of that item's Done and does not stop
 * the other items.
 */
#include "exchange/ordered_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Job
{
    int number = 0;
    int result = 0;
};

TEST(OrderedPool, HandsItemsBackInTheOrderGivenWhateverOrderTheyFinishIn)
{
    // The first item's work waits until the second's has ended, so the
    // workers finish them the wrong way round.
    std::mutex mutex;
    std::condition_variable changed;
    bool secondDone = false;
    // Item 0 waits on the condition until item 1 has run, so the pool must run item 1 while item 0
    // is still busy. take must still return item 0 first.
    OrderedPool<Job> pool(2, 8, [&](Job &job) {
        if (job.number == 0) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return secondDone; });
        }
        job.result = job.number * 10;
        if (job.number == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            secondDone = true;
            changed.notify_all();
        }
    });
    std::vector<int> numbers;
    std::vector<int> results;
    int next = 0;
    // More items than the window holds: giving waits for taking.
    while (next < 50 || pool.pending() > 0) {
        if (next < 50 && !pool.full()) {
            pool.give({next++, 0});
            continue;
        }
        OrderedPool<Job>::Done done = pool.take();
        ASSERT_FALSE(done.error);
        numbers.push_back(done.item.number);
        results.push_back(done.item.result);
    }
    ASSERT_EQ(numbers.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(numbers[static_cast<size_t>(i)], i);
        EXPECT_EQ(results[static_cast<size_t>(i)], i * 10);
    }
}

TEST(OrderedPool, AFailedItemCarriesItsOwnErrorAndTheOthersGoOn)
{
    OrderedPool<Job> pool(3, 4, [](Job &job) {
        // Items 1, 4 and 7 throw; every other item gives its number plus 100, so 2 gives 102.
        if (job.number % 3 == 1)
            throw std::runtime_error("bad " + std::to_string(job.number));
        job.result = job.number + 100;
    });
    std::vector<std::string> seen;
    int next = 0;
    while (next < 10 || pool.pending() > 0) {
        if (next < 10 && !pool.full()) {
            pool.give({next++, 0});
            continue;
        }
        OrderedPool<Job>::Done done = pool.take();
        if (done.error) {
            try {
                std::rethrow_exception(done.error);
            } catch (const std::runtime_error &e) {
                seen.push_back(e.what());
            }
        } else {
            seen.push_back(std::to_string(done.item.result));
        }
    }
    // Each error sits in its own item's place among the results, and the items after it still
    // arrive.
    EXPECT_EQ(seen, (std::vector<std::string>{"100", "bad 1", "102", "103", "bad 4", "105", "106", "bad 7",
                                              "108", "109"}));
}

} // namespace
