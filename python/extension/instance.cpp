/*
 * Keeps one library engine together with a copy of its code page, which every change of settings
 * here refreshes, and lets evaluating calls take turns on it through a scoped lock that records
 * its thread.
 */
#include "instance.h"

#include <utility>

namespace kalven::python {
namespace {

Engine created_engine() {
    Engine engine(Encoding::code_page);          // the package converts its texts itself (code_page.h)
    if (!engine) throw engine.creation_error();  // "no instance handle free" once every handle is in use
    return engine;
}

}  // namespace

Instance::Instance() : engine_(created_engine()) { code_page_ = settings().code_page; }

Instance::~Instance() { Engine released = std::move(engine_); }

Settings Instance::settings() const { return engine_.settings(); }

void Instance::set_settings(const Settings& settings) {
    // Comes first: if it throws, code_page_ still matches the engine.
    engine_.set_settings(settings);
    code_page_ = settings.code_page;
}

void Instance::copy_settings(const Instance& from) {
    engine_.copy_settings(from.engine_);
    code_page_ = from.code_page_;
}

void Instance::read_profile(const std::string& path) {
    engine_.read_profile(path);
    code_page_ = engine_.settings().code_page;
}

Instance::Turn::Turn(const Instance& instance) : instance_(instance) {
    instance_.turn_.lock();
    instance_.holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

Instance::Turn::~Turn() {
    // Cleared before the unlock; afterwards it could wipe out the id the next holder has just
    // stored.
    instance_.holder_.store(std::thread::id(), std::memory_order_relaxed);
    instance_.turn_.unlock();
}

}  // namespace kalven::python
