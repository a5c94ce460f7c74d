# kalven_wasm_options: the WebAssembly build's code generation, which the
# engine's objects and the module compile and link with (kalven_core links it
# PUBLIC under emscripten): native WebAssembly exceptions (the engine's fatal
# errors are C++ exceptions), bulk memory operations and link-time
# optimisation (a fifth faster). The handle table's 65,536 slots are
# initialised at compile time, past clang's default number of
# constant-evaluation steps. Debian's emscripten has a C++ library without
# std::bit_cast; wasm/compat/bit_cast.h, included before every source, adds
# it.
add_library(kalven_wasm_options INTERFACE)
set(kalven_wasm_code -fwasm-exceptions -mbulk-memory -flto)
target_compile_options(kalven_wasm_options INTERFACE ${kalven_wasm_code} -fconstexpr-steps=100000000
  "SHELL:-include ${PROJECT_SOURCE_DIR}/wasm/compat/bit_cast.h")
target_link_options(kalven_wasm_options INTERFACE ${kalven_wasm_code})
