/*
 * Builds the argument list handed to the benchmark library: a copy of argv, with a default
 * appended where no argument begins with that option's name.
 */
#include "arguments.h"

#include <string_view>

namespace bench {

namespace {

bool given(const std::vector<char*>& args, std::string_view option) {
    for (const char* a : args) {
        // The prefix test matches "--benchmark_repetitions=3" as well as the bare option name.
        if (std::string_view(a).substr(0, option.size()) == option) return true;
    }
    return false;
}

}  // namespace

std::vector<char*> with_default_arguments(int argc, char** argv, bool interleave) {
    // Static, because the returned vector keeps pointers into these arrays after the call ends.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const bool repetitions_given = given(args, "--benchmark_repetitions");
    const bool interleaving_given = given(args, "--benchmark_enable_random_interleaving");
    if (!repetitions_given) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    if (interleave && !interleaving_given) args.push_back(interleaving);
    return args;
}

}  // namespace bench
