#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds small consumers
# against it: C++ through the CMake package, in a project that asks only for
# C++11 (the package raises it to the C++17 its header needs), and through
# pkg-config, whose flags must name the prefix plainly; C11 through
# pkg-config; kalven.h compiles as strict C11 and as C++; the command, the
# library and kalven.pc tell one version. Further arguments are files the
# build installs besides the library's own.
set -euo pipefail
build=$1; consumer=$2; shift 2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix/." >/dev/null
for f in lib/libkalven.so.1 lib/libkalven.so include/kalven/kalven.h include/kalven/kalven.hpp \
         include/kalven/kalven_version.h lib/pkgconfig/kalven.pc lib/cmake/kalven/kalvenConfig.cmake \
         share/man/man3/kalven.3 share/doc/kalven/LICENSE share/doc/kalven/CHANGELOG.md "$@"; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_STANDARD=11 \
  >/dev/null
cmake --build "$work/cmake-build" >/dev/null
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-build/consumer")
[ "$out" = "2.5 7.5 19" ] || { echo "CMake consumer printed: $out"; exit 1; }

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
flags=$(echo $(pkg-config --cflags --libs kalven))  # one blank between flags, none after
[ "$flags" = "-I$work/prefix/include -L$work/prefix/lib -lkalven" ] || { echo "pkg-config gave: $flags"; exit 1; }
c++ -std=c++20 "$consumer/consumer.cpp" $flags -o "$work/pc-consumer"
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/pc-consumer")
[ "$out" = "2.5 7.5 19" ] || { echo "pkg-config consumer printed: $out"; exit 1; }

# The header alone, as strict C11 and as C++.
gcc -std=c11 -Wall -Wextra -Wpedantic -Werror "$consumer/consumer.c" $(pkg-config --cflags --libs kalven) \
  -o "$work/c-consumer"
echo '#include <kalven/kalven.h>' | g++ -std=c++11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -x c++ - \
  $(pkg-config --cflags kalven)
version=$(pkg-config --modversion kalven)
out=$(LD_LIBRARY_PATH="$work/prefix/lib" "$work/c-consumer")
[ "$out" = "$version 7.5 7.5 3 operand expected" ] || { echo "C consumer printed: $out"; exit 1; }

# The installed command finds the installed library by itself.
if [ -e "$work/prefix/bin/kalven" ]; then
  out=$(env -u LD_LIBRARY_PATH "$work/prefix/bin/kalven" --version)
  [ "$out" = "kalven $version" ] || { echo "kalven --version printed: $out (kalven.pc: $version)"; exit 1; }
fi
echo "installed library serves every consumer, with one version"
