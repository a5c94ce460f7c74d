# kalven_options: the language standard, warnings, sanitizers and fuzzing
# instrumentation every target of the project compiles and links with. A
# target links it PRIVATE (kalven_warnings(target) does just that), so the
# standard is each of the project's targets' own: a project that adds this
# one keeps its own, and a host of the installed library needs only the
# C++17 of kalven.hpp (the kalven target's interface).
add_library(kalven_options INTERFACE)
target_compile_features(kalven_options INTERFACE cxx_std_20)
target_compile_options(kalven_options INTERFACE -Wall -Wextra $<$<BOOL:${KALVEN_WERROR}>:-Werror>)
# GCC 12 (12.2, Debian 12's) warns at -O3 of overlapping copies inside
# std::string's operator+ with a text on its left ("/" + name): a false
# positive of that compiler's inlining, met all over.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kalven_options INTERFACE -Wno-restrict)
endif()

set(kalven_sanitizer_kinds OFF ON address thread)
if(NOT KALVEN_SANITIZE IN_LIST kalven_sanitizer_kinds)
  message(FATAL_ERROR "KALVEN_SANITIZE is OFF, ON or address (AddressSanitizer and UndefinedBehaviorSanitizer) "
                      "or thread (ThreadSanitizer), not \"${KALVEN_SANITIZE}\"")
endif()
set(kalven_sanitizers "")
if(KALVEN_SANITIZE STREQUAL "ON" OR KALVEN_SANITIZE STREQUAL "address")
  set(kalven_sanitizers address,undefined)
  target_compile_options(kalven_options INTERFACE -fno-sanitize-recover=undefined)
elseif(KALVEN_SANITIZE STREQUAL "thread")
  set(kalven_sanitizers thread)
endif()
if(kalven_sanitizers)
  target_compile_options(kalven_options INTERFACE -fsanitize=${kalven_sanitizers} -fno-omit-frame-pointer)
  target_link_options(kalven_options INTERFACE -fsanitize=${kalven_sanitizers})
endif()

if(KALVEN_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KALVEN_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for the whole engine, not only the fuzz targets' own code.
  target_compile_options(kalven_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Clang links a sanitizer's runtime into programs only, so the shared
# libraries leave its symbols to the program that loads them: there they
# cannot be linked with --no-undefined, which -z undefs (given after it)
# lifts.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (kalven_sanitizers OR KALVEN_BUILD_FUZZ))
  target_link_options(kalven_options INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:-z,undefs>)
endif()

function(kalven_warnings target)
  target_link_libraries(${target} PRIVATE kalven_options)
endfunction()
