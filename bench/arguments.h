// The command line every benchmark program runs with: five repetitions
// reported as their aggregates unless the caller chose a number, and, where
// asked, the repetitions of all benchmarks interleaved at random, so the load
// of a busy machine falls on the engine and its peers alike.
#pragma once

#include <vector>

namespace bench {

// argv with the defaults the caller did not give; the pointers stay valid
// for the life of the program.
std::vector<char*> with_default_arguments(int argc, char** argv, bool interleave);

}  // namespace bench
