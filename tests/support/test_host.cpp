#include "tests/support/test_host.h"

void TestHost::wait_until(uint64_t ns) {
    ++waits;
    if (ns > clock_ns) clock_ns = ns;
}

void TestHost::wait_for_key() {
    ++key_waits;
    if (!keys.empty()) {
        platform::Machine* target = machine ? machine : platform::current();
        target->push_key(keys.front().first, keys.front().second);
        keys.pop_front();
        return;
    }
    if (!steps.empty()) {
        std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        return;
    }
    if (at_key_wait) {
        at_key_wait();
        return;
    }
    throw platform::ProgramExit{0, true};
}

void TestHost::on_frame(uint64_t count) {
    frame_calls.push_back(count);
    if (each_frame) each_frame(count);
    if (frame_limit && count >= frame_limit) throw platform::ProgramExit{0, true};
}

void TestHost::on_key_test_alarm(uint64_t count) {
    alarms.push_back(count);
    if (at_alarm) at_alarm(count);
}
