// instance.h - one engine instance, with the code page its texts are in.
#ifndef KALVEN_PYTHON_INSTANCE_H
#define KALVEN_PYTHON_INSTANCE_H

#include <cstdint>
#include <string>

#include "kalven/kalven.hpp"

namespace kalven::python {

// None of these touches a Python object, so they may run without the GIL.
// Calls of several threads on one instance take turns inside the engine.
class Instance {
public:
    // Throws EngineError when no instance can be created.
    Instance();
    // Creates an instance with these settings.
    explicit Instance(const Settings& settings);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const Engine& engine() const { return engine_; }
    std::uint16_t code_page() const { return code_page_; }

    Settings settings() const;
    // Throws EngineError (code 19) for unusable settings.
    void set_settings(const Settings& settings);
    void read_profile(const std::string& path);

private:
    Engine engine_;
    std::uint16_t code_page_ = 0;
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_INSTANCE_H
