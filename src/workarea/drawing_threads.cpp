/*
 * Shares one piece of work between the calling thread and a fixed set of sleeping helper threads.
 * forEach wraps its index loop in a job for run, which publishes the job under the mutex, wakes
 * the helpers, works itself and then waits until the helpers it asked for have taken the job and
 * returned. One job slot and one set of counters serve the whole pool, so runs must not overlap or
 * nest.
 */
#include "workarea/drawing_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace trv::drawing {

namespace {

class Pool {
public:
    Pool()
    {
        // 16 hardware threads give 7 helpers and 4 give 3; an unknown number, reported as 0, gives
        // none, and the caller works alone.
        const unsigned wanted = std::max(1u, std::min(8u, std::thread::hardware_concurrency())) - 1;
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                workers.emplace_back([this] { loop(); });
            } catch (const std::system_error&) {
                break; // the ones running do the work
            }
        }
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : workers)
            t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    unsigned helpers() const { return static_cast<unsigned>(workers.size()); }

    // The calling thread takes part; the helpers' calls have all returned
    // when this returns (also when the caller's call throws).
    void run(unsigned count, const std::function<void()>& work)
    {
        count = std::min(count, helpers() + 1);
        if (count > 1) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Only the address is kept: the function outlives its use because run leaves only
                // after waitForHelpers.
                job = &work;
                toTake = count - 1;
                ++generation;
            }
            wake.notify_all();
        }
        try {
            work();
        } catch (...) {
            waitForHelpers();
            throw;
        }
        waitForHelpers();
    }

private:
    // Each helper takes each piece of work at most once, until as many as
    // asked for have taken it.
    void loop()
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // The generation keeps a helper that finished early from taking the same job twice;
            // toTake turns away helpers beyond the number asked for.
            wake.wait(lock, [&] { return stop || (generation != seen && toTake > 0); });
            if (stop)
                return;
            seen = generation;
            --toTake;
            ++running;
            const std::function<void()>& work = *job;
            lock.unlock();
            work();
            lock.lock();
            // Both must be zero: one helper can finish before another has woken to take its share.
            if (--running == 0 && toTake == 0)
                done.notify_all();
        }
    }

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void()>* job = nullptr;
    unsigned toTake = 0;
    unsigned running = 0;
    std::uint64_t generation = 0;
    bool stop = false;

    void waitForHelpers()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return toTake == 0 && running == 0; });
        job = nullptr;
    }
};

Pool& pool()
{
    static Pool p;
    return p;
}

} // namespace

unsigned threads()
{
    return 1 + pool().helpers();
}

void run(unsigned count, const std::function<void()>& job)
{
    pool().run(count, job);
}

void forEach(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (count == 0)
        return;
    std::atomic<std::size_t> next{0};
    run(static_cast<unsigned>(std::min<std::size_t>(count, threads())), [&] {
        // Each thread stops at its first index past the end, so 3 items on 2 threads leave next at
        // 5.
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    });
}

} // namespace trv::drawing
