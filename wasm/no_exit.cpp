// The module is a reactor: it has no entry point and never exits, so the
// destructors that static objects register (a std::mutex of libc++ has one)
// would never run. Debian's emscripten gives a standalone module no
// __cxa_atexit to register them with; this one takes each registration and
// drops it, as emscripten's own runtime does when it is built not to exit.
extern "C" int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
