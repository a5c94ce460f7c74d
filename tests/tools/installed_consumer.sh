#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds a small consumer
# against it both ways: the CMake package, in a project that asks only for
# C++11 (the package raises it to the C++17 its header needs), and
# pkg-config, whose flags must name the prefix plainly. Further arguments are
# files the build installs besides the library's own.
set -euo pipefail
build=$1; consumer=$2; shift 2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix/." >/dev/null
for f in lib/libkalven.so.1 lib/libkalven.so include/kalven/kalven.h include/kalven/kalven.hpp \
         lib/pkgconfig/kalven.pc lib/cmake/kalven/kalvenConfig.cmake "$@"; do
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
echo "installed library serves both consumers"
