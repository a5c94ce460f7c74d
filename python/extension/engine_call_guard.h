// engine_call_guard.h - the lock held around every call into the engine.
#ifndef KALVEN_PYTHON_ENGINE_CALL_GUARD_H
#define KALVEN_PYTHON_ENGINE_CALL_GUARD_H

#include <mutex>

namespace kalven::python {

// TEMPORARY, until the engine may be entered from several threads at once.
//
// Today the string area that holds string values is shared by every engine
// instance, so at most one call that takes a handle may run at a time in the
// whole process (kalven.h, "Threads"). Every call the extension makes into
// the engine (creating and releasing instances included) holds this guard,
// which locks one process-wide mutex: calc_many on N threads gives the right
// results, in order, but is no faster than on one thread.
//
// Once the engine is thread-safe, delete the mutex and leave this class
// empty: nothing else in the extension changes.
class EngineCallGuard {
public:
    EngineCallGuard() : lock_(mutex()) {}
    EngineCallGuard(const EngineCallGuard&) = delete;
    EngineCallGuard& operator=(const EngineCallGuard&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> lock_;
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_ENGINE_CALL_GUARD_H
