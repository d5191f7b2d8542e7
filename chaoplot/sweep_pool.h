// The threads the parallel sweeps compute on, kept from one sweep to the next. Starting a
// thread costs tens of microseconds (hundreds under load), and a short sweep has only a
// couple of milliseconds of work for each: so the first sweep starts its threads and every
// later one takes them back from where they wait, blocked on a condition variable, using no
// CPU at all between sweeps. The pool grows to the most threads one sweep has asked for and
// never shrinks; its threads live until the process ends. A child made by fork() has the
// pool's memory but none of its threads: it must not sweep on threads (exec first).
#pragma once

namespace sweep_pool {

struct Pool;

// One sweep's use of the pool: every thread it is given runs body(arg) once, then goes back
// to the pool. The crew's owner waits (wait(), or the destructor) until every thread it was
// given has returned from body, so body may use what the owner keeps on its stack.
class Crew {
  public:
    Crew(void (*body)(void*), void* arg) : body_(body), arg_(arg) {}
    ~Crew() { wait(); }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // One more thread to run body: a waiting thread of the pool, or a new one. False when
    // none is waiting and the system will not start one (its thread or the memory to keep it),
    // and the crew then has what it had.
    bool add();
    // Returns once every thread given to the crew has returned from body.
    void wait();
    unsigned size() const { return given_; }

  private:
    friend struct Pool;
    void (*const body_)(void*);
    void* const arg_;
    unsigned given_ = 0;
    Pool* pool_ = nullptr;  // the pool its threads came from
    unsigned running_ = 0;  // under the pool's mutex
};

// What the pool holds now: its threads, and how many of them are running a crew's body.
struct Census {
    unsigned threads;
    unsigned working;
};
Census census();

}  // namespace sweep_pool
