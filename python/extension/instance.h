// instance.h - one engine instance, with the code page its texts are in.
#ifndef KALVEN_PYTHON_INSTANCE_H
#define KALVEN_PYTHON_INSTANCE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "kalven/kalven.hpp"

namespace kalven::python {

// None of these touches a Python object, so they may run without the GIL.
// Calls of several threads on one instance take turns inside the engine.
class Instance {
public:
    // Throws EngineError when no instance can be created.
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const Engine& engine() const { return engine_; }
    std::uint16_t code_page() const { return code_page_; }

    Settings settings() const;
    // Throws EngineError (code 19) for unusable settings.
    void set_settings(const Settings& settings);
    // Exactly the settings of another instance, also those a profile gave
    // that set_settings refuses.
    void copy_settings(const Instance& from);
    void read_profile(const std::string& path);
    FunctionMode function_mode() const { return engine_.function_mode(); }
    void set_function_mode(FunctionMode mode) { engine_.set_function_mode(mode); }
    void seed_random(std::uint32_t state) { engine_.seed_random(state); }

    // One evaluating call's hold on the instance, for the whole of the call:
    // the cell reader a call installs must be the one its formula reads, so
    // evaluating calls take turns here, not only inside the engine. Taken
    // without the GIL, since the holder may need it to read a Python
    // callable's cells.
    class Turn {
    public:
        explicit Turn(const Instance& instance);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        const Instance& instance_;
    };

    // Whether the calling thread holds the turn: a call from inside the
    // cells callable of a call on this instance, which must not run.
    bool held_by_this_thread() const { return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    Engine engine_;
    std::uint16_t code_page_ = 0;
    mutable std::mutex turn_;
    mutable std::atomic<std::thread::id> holder_{};
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_INSTANCE_H
