// Fuzz target: any bytes as a key script into chaoplot. Each byte is one key (key_of_byte),
// handed over when the program blocks or pressed while a plot runs; runs are stopped with Esc
// within a bound of key tests, so every case ends. The scripted user checks the menu screen,
// the field buffer and the parameters at every wait.
#include <cstddef>
#include <cstdint>

#include "chaoplot/program.h"
#include "fuzz/chaoplot_user.h"
#include "platform/machine.h"

namespace {

class ByteKeys : public robustness::KeySource {
  public:
    ByteKeys(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool next(robustness::Moment, robustness::Key& key) override {
        if (at_ >= size_) return false;
        key = robustness::key_of_byte(data_[at_++]);
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static robustness::ReferenceScreens references;
    platform::Machine machine;
    platform::set_current(&machine);
    ByteKeys keys(data, size);
    robustness::ChaoplotUser::Limits limits;
    limits.press_every = 32;
    limits.run_key_tests = 1500;
    limits.total_key_tests = 20000;
    robustness::ChaoplotUser user(machine, references, keys, limits);
    machine.set_host(&user);
    try {
        user.check_end(chaoplot_main());
    } catch (const platform::ProgramExit& exit) {
        if (!exit.by_host) __builtin_trap();  // chaoplot exits by itself only on Esc
    }
    machine.set_host(nullptr);
    platform::set_current(nullptr);
    return 0;
}
