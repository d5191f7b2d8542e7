#include "chaoplot/sweep_pool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace sweep_pool {

struct Pool {
    // One thread of the pool, waiting on its own condition variable so that giving it to a
    // crew wakes it alone.
    struct Thread {
        std::condition_variable wake;
        Crew* crew = nullptr;  // what it runs next; under the mutex
    };

    // A thread's life: wait, blocked, for a crew; run its body; go back to waiting.
    void serve(Thread* self) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            self->wake.wait(lock, [self] { return self->crew != nullptr; });
            Crew* crew = self->crew;
            lock.unlock();
            crew->body_(crew->arg_);
            lock.lock();
            self->crew = nullptr;
            idle.push_back(self);  // room was kept for every thread
            --working;
            // Still under the mutex: once its owner sees 0 the crew may be gone.
            --crew->running_;
            returned.notify_all();
        }
    }

    bool give(Crew* crew) {
        std::unique_lock<std::mutex> lock(mutex);
        Thread* thread = nullptr;
        if (!idle.empty()) {
            thread = idle.back();
            idle.pop_back();
            thread->crew = crew;
        } else {
            try {
                threads.reserve(threads.size() + 1);
                idle.reserve(threads.size() + 1);
                auto made = std::make_unique<Thread>();
                made->crew = crew;
                std::thread(&Pool::serve, this, made.get()).detach();
                threads.push_back(std::move(made));  // reserved: cannot throw
            } catch (const std::exception&) {        // std::system_error, std::bad_alloc
                return false;
            }
        }
        ++working;
        ++crew->running_;
        ++crew->given_;
        crew->pool_ = this;
        lock.unlock();
        // A new thread finds its crew as it starts; a waiting one is woken.
        if (thread) thread->wake.notify_one();
        return true;
    }

    std::mutex mutex;
    std::condition_variable returned;  // a thread has come back from a crew
    std::vector<std::unique_ptr<Thread>> threads;
    std::vector<Thread*> idle;
    unsigned working = 0;
};

namespace {

// The process's pool, made by the first sweep that asks for a thread and never freed: its
// threads wait on it until the process ends.
std::atomic<Pool*> instance{nullptr};

Pool& the_pool() {
    Pool* pool = instance.load(std::memory_order_acquire);
    if (!pool) {
        auto made = std::make_unique<Pool>();
        if (instance.compare_exchange_strong(pool, made.get(), std::memory_order_acq_rel))
            pool = made.release();
    }
    return *pool;
}

}  // namespace

bool Crew::add() {
    try {
        return the_pool().give(this);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Crew::wait() {
    if (!pool_) return;
    std::unique_lock<std::mutex> lock(pool_->mutex);
    pool_->returned.wait(lock, [this] { return running_ == 0; });
}

Census census() {
    Pool* pool = instance.load(std::memory_order_acquire);
    if (!pool) return {0, 0};
    std::lock_guard<std::mutex> lock(pool->mutex);
    return {unsigned(pool->threads.size()), pool->working};
}

}  // namespace sweep_pool
