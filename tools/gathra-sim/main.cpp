// gathra-sim: rehearses a macro's use of SHOWCCDIALOG without a desktop.
// Runs each scenario file against a fresh simulated desktop and reports the
// expectations that were not met.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

constexpr const char* usage =
    "Usage: gathra-sim [--library PATH] [--shared-flags] [--verbose] SCENARIO...\n"
    "Runs each SCENARIO file against a simulated desktop: source windows with\n"
    "their texts and menus, the clipboard, the clock and the user's clicks,\n"
    "around calls of SHOWCCDIALOG. Prints every expectation that was not met.\n"
    "The scenario format is described in collect/README.md. A SCENARIO of -\n"
    "reads standard input.\n"
    "\n"
    "  --library PATH  where the simulated library file lies; TEMP01.MET is\n"
    "                  written beside it (default: ./libgathra.so.1)\n"
    "  --shared-flags  use the library-wide flags of the real library (the\n"
    "                  shared-memory object /gathra, or GATHRA_SHM_NAME)\n"
    "                  instead of a private block for this run\n"
    "  --verbose       echo each step and each expectation met\n"
    "  --help          show this help and exit\n"
    "\n"
    "Exit status: 0 when every expectation was met, 1 when one was not,\n"
    "2 for a usage or syntax error.\n";

// Returns false only when a named file cannot be opened; an empty file is good and gives an empty
// text. Files are read in binary so that the parser gets their bytes unchanged.
bool read_input(const std::string& name, std::string& text) {
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gathra::scenario::RunOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes effect as soon as the loop reaches it, before any scenario has run, even when
        // files were named earlier.
        if (arg == "--help") {
            std::cout << usage;
            return 0;
        } else if (arg == "--library" && i + 1 < argc) {
            // The path is consumed here so that the loop does not take it for a scenario. When
            // --library is the last argument, the branch is not entered and the option is reported
            // as unknown.
            options.library_path = argv[++i];
        } else if (arg == "--shared-flags") {
            options.shared_flags = true;
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            std::cerr << "gathra-sim: unknown option " << arg << '\n' << usage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << usage;
        return 2;
    }

    // Holds the worst outcome so far: 2 outranks 1, and 1 outranks 0. A bad file does not stop the
    // files after it. With one failed expectation, then an unreadable file, then another failure,
    // it goes 1, 2 and stays 2.
    int status = 0;
    for (const std::string& file : files) {
        std::string text;
        if (!read_input(file, text)) {
            std::cerr << "gathra-sim: cannot read " << file << '\n';
            status = 2;
            continue;
        }
        const auto script = gathra::scenario::parse_script(file, text, std::cerr);
        if (!script) {
            status = 2;
            continue;
        }
        // The options are shared by all the files, but each call starts its own run, so windows
        // and results do not carry over to the next scenario.
        const gathra::scenario::RunResult r = gathra::scenario::run_script(*script, options, std::cout);
        std::cout << file << ": " << r.checks << " expectation(s) met, " << r.failures << " not\n";
        // Only a status of 0 is raised to 1, so that a failure does not hide an earlier 2.
        if (r.failures != 0 && status == 0) status = 1;
    }
    return status;
}
