#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Does one piece of work on each item on a few worker threads and hands the
// items back in the order they were given. At most window items are held at
// a time, so memory stays bounded however many items pass through; the owner
// takes the oldest before giving more.
//
// Only the thread that made the pool gives and takes. Destroying the pool
// drops the items no worker has begun and waits for those begun.
template <typename Item> class OrderedPool
{
public:
    using Work = std::function<void(Item &)>;

    struct Done
    {
        Item item;
        // What the work threw, if it threw.
        std::exception_ptr error;
    };

    OrderedPool(int threads, size_t window, Work work)
        : _slots(window < 1 ? 1 : window), _work(std::move(work))
    {
        for (int i = 0; i < (threads < 1 ? 1 : threads); ++i)
            _threads.emplace_back([this] { _run(); });
    }

    ~OrderedPool()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (std::thread &thread : _threads)
            thread.join();
    }

    OrderedPool(const OrderedPool &) = delete;
    OrderedPool &operator=(const OrderedPool &) = delete;

    // Items given and not yet taken.
    size_t pending() const { return _given - _taken; }
    bool full() const { return pending() == _slots.size(); }

    // Only when not full().
    void give(Item item)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            Slot &slot = _slots[_given % _slots.size()];
            slot.item = std::move(item);
            slot.error = nullptr;
            slot.finished = false;
            ++_given;
        }
        _wake.notify_one();
    }

    // The oldest item not yet taken, once its work has ended. Only when
    // pending() is not 0.
    Done take()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        Slot &slot = _slots[_taken % _slots.size()];
        _finished.wait(lock, [&slot] { return slot.finished; });
        Done done{std::move(slot.item), slot.error};
        slot.item = Item();
        slot.error = nullptr;
        slot.finished = false;
        ++_taken;
        return done;
    }

private:
    struct Slot
    {
        Item item{};
        std::exception_ptr error;
        bool finished = false;
    };

    void _run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || _started < _given; });
            if (_stopping)
                return;
            // The slot stays this worker's until it is marked finished: the
            // owner neither takes it before nor gives into it before taking.
            Slot &slot = _slots[_started % _slots.size()];
            ++_started;
            lock.unlock();
            std::exception_ptr error;
            try {
                _work(slot.item);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            slot.error = error;
            slot.finished = true;
            _finished.notify_all();
        }
    }

    std::vector<Slot> _slots;
    Work _work;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    // Counts of items given, begun by a worker, and taken; the slot of item n
    // is n modulo the window.
    size_t _given = 0;
    size_t _started = 0;
    size_t _taken = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};
