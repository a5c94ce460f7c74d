// Scenarios for the simulated desktop: a script of lines that sets up
// source windows and the clipboard, calls SHOWCCDIALOG, acts as the user
// while the dialog is open and checks what happened. The format is
// described in collect/README.md and gathra-sim(1).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gathra::scenario {

struct Token {
    std::string text;
    bool quoted = false;
};

struct Step {
    int line = 0;
    std::string source;        // the line as written, without its comment
    std::vector<Token> words;  // words[0] is the verb
};

struct Script {
    std::string name;  // for messages: the file name
    std::vector<Step> steps;
};

// Splits the text into steps and checks each step's words: its verb, the
// number of its words, and each argument's form and range. On an error
// returns nothing and writes "NAME:LINE: message" to `errors`, one line per
// bad step.
std::optional<Script> parse_script(const std::string& name, const std::string& text, std::ostream& errors);

struct RunOptions {
    std::string library_path;   // the simulated library file's full path
    bool verbose = false;       // echo each step
    bool shared_flags = false;  // the real library-wide flags instead of the desktop's own
};

struct RunResult {
    int checks = 0;    // expectations met
    int failures = 0;  // expectations not met
    int errors = 0;    // steps that could not run
};

// Runs the script on a fresh simulated desktop installed for SHOWCCDIALOG.
// Unmet expectations and steps that could not run are written to `out` as
// "NAME:LINE: message".
RunResult run_script(const Script& script, const RunOptions& options, std::ostream& out);

}  // namespace gathra::scenario
