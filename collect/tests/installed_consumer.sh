#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds a small C consumer of
# GATHRA against it both ways, the CMake package and pkg-config; checks the
# installed tools, man pages and scenarios.
#
#   installed_consumer.sh BUILD_DIR CONSUMER_DIR VERSION
set -euo pipefail
build=$1; consumer=$2; version=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in lib/libgathra.so.1 lib/libgathra.so include/gathra/gathra.h lib/pkgconfig/gathra.pc \
         lib/cmake/gathra/gathraConfig.cmake lib/cmake/gathra/gathraConfigVersion.cmake \
         bin/gathra-sim bin/gathra-show share/man/man1/gathra-sim.1 share/man/man1/gathra-show.1 \
         share/man/man3/gathra.3 share/gathra/scenarios/handouts.scn; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

# The simulated desktop: the user closes the handouts dialog at once.
export GATHRA_PLATFORM=sim
export GATHRA_METAFILE_DIR=$work

cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
out=$(LD_LIBRARY_PATH="$prefix/lib" "$work/cmake-build/consumer")
[ "$out" = "0" ] || { echo "CMake consumer printed: $out"; exit 1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion gathra)" = "$version" ] || { echo "gathra.pc gives $(pkg-config --modversion gathra)"; exit 1; }
flags=$(pkg-config --cflags --libs gathra)
[ "${flags% }" = "-I$prefix/include -L$prefix/lib -lgathra" ] ||
  { echo "gathra.pc gives: $(pkg-config --cflags --libs gathra)"; exit 1; }
cc -std=c99 -Wall -Werror "$consumer/consumer.c" $(pkg-config --cflags --libs gathra) -o "$work/pc-consumer"
out=$(LD_LIBRARY_PATH="$prefix/lib" "$work/pc-consumer")
[ "$out" = "0" ] || { echo "pkg-config consumer printed: $out"; exit 1; }

# The installed tools find the installed library and run the installed scenarios.
[ "$("$prefix/bin/gathra-show" --version)" = "gathra-show (GATHRA) $version" ] || { echo "gathra-show --version"; exit 1; }
[ "$("$prefix/bin/gathra-show" 2 X 2>/dev/null)" = "0" ] || { echo "the installed gathra-show failed"; exit 1; }
"$prefix/bin/gathra-sim" "$prefix"/share/gathra/scenarios/*.scn >/dev/null || { echo "an installed scenario failed"; exit 1; }
echo "installed GATHRA serves both consumers"
