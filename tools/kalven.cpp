// kalven: evaluates formulas with the engine and prints one result text per
// line. Formulas come from the command line or, without any, one per line
// from standard input. It uses the engine as any host does: libkalven.so
// through kalven.h.
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "kalven/kalven.h"

namespace {

constexpr const char* session_help =
    "Type a formula and press Enter, for example @SUM(2,3)*1.5.\n"
    "  :bytecode  show or hide the bytecode beside each result\n"
    "  :help      this text\n"
    "  :quit      end the session (also Ctrl-D)\n";

constexpr const char* usage =
    "Usage: kalven [--bytecode] [--profile FILE] [FORMULA...]\n"
    "Evaluates each FORMULA with the Vireo Spreadsheet Cell Engine and prints\n"
    "its result text, one per line. Without FORMULA, reads one formula per line\n"
    "from standard input; on a terminal that is an interactive session with\n"
    "line editing and history (:help lists its commands).\n"
    "\n"
    "  --bytecode      print the compiled bytecode of each formula in hexadecimal\n"
    "                  instead of its result\n"
    "  --profile FILE  read the national settings from the INI file FILE\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "A formula begins with + - @ ( # a digit or the decimal character, for\n"
    "example +10/4 or @SUM(2,3)*1.5. Formulas are upper-cased before they are\n"
    "read. The national settings come from the profile named by KALVEN_PROFILE\n"
    "or --profile (default ~/.config/kalven/profile.ini), section [INTL].\n"
    "\n"
    "Exit status: 0 when every formula was evaluated, 1 when a text was not a\n"
    "formula or did not compile, 2 after an internal error of the engine.\n";

// Ordered by severity, because main keeps the largest value seen as the exit status.
enum Status { status_ok = 0, status_not_a_formula = 1, status_internal_error = 2 };

// Bytes 0A and FF give "0A FF": the space goes before each byte but the first. The buffer holds a
// space, two digits and the terminating zero.
std::string hex_bytes(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char byte[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", bytes[i]);
        out += byte;
    }
    return out;
}

// Owns one engine instance from construction to destruction. Construction can fail without an
// exception, so ready() must be checked before the other methods use the handle. It is handed on
// by reference, which keeps one owner for the handle.
class Calculator {
public:
    Calculator() { created_ = CE16CREATEINSTANCE(&handle_) == 0; }
    ~Calculator() {
        if (created_) CE16DESTROYINSTANCE(handle_);
    }
    bool ready() const { return created_; }

    // Makes the instance read its settings from the profile file.
    void read_profile(const char* path) { kalven_read_profile(handle_, path); }

    // The word struct is needed because kalven_settings is also the name of a function, which
    // hides the type. The struct is zeroed before the engine fills it.
    struct kalven_settings settings() const {
        struct kalven_settings s {};
        kalven_settings(handle_, &s);
        return s;
    }

    // Evaluates one formula text, or only compiles it for its bytecode, and
    // prints its line; returns its status. With `beside`, the result is
    // followed by its bytecode.
    Status run(const std::string& text, bool bytecode, bool beside = false) {
        // Both paths leave the engine's code here and, on success, the output in `line`, so the
        // error handling below serves both. Results go to standard output and errors to standard
        // error, which keeps piped results free of messages.
        std::uint16_t code;
        std::string line;
        if (bytecode) {
            code = bytecode_text(text, line);
        } else {
            kalven_value value;
            code = kalven_evaluate(handle_, text.c_str(), &value);
            if (code == KALVEN_OK) {
                line = value.text;
                std::string code_text;
                // The bytecode comes from a second call on the same text. If that call fails, the
                // result is still printed, just without the brackets.
                if (beside && bytecode_text(text, code_text) == KALVEN_OK) line += "    [" + code_text + ']';
            }
        }
        if (code == KALVEN_NOT_A_FORMULA) {
            std::cerr << "kalven: not a formula: " << text << '\n';
            return status_not_a_formula;
        }
        if (code != KALVEN_OK) {
            std::cerr << "kalven: internal error " << code << ": " << text << '\n';
            return status_internal_error;
        }
        std::cout << line << '\n';
        return status_ok;
    }

private:
    // The formula's bytecode in hexadecimal.
    std::uint16_t bytecode_text(const std::string& text, std::string& out) const {
        // `out` is written only on success, so a caller must look at the returned code before
        // using it.
        std::uint8_t bytes[KALVEN_BYTECODE_SIZE];
        std::size_t length = 0;
        const std::uint16_t code = kalven_bytecode(handle_, text.c_str(), bytes, sizeof bytes, &length);
        if (code == KALVEN_OK) out = hex_bytes(bytes, length);
        return code;
    }

    // Holds a valid handle only while created_ is true; the destructor tests that flag and not the
    // number.
    std::uint16_t handle_ = 0;
    bool created_ = false;
};

// The interactive session on a terminal.
void run_session(Calculator& calculator) {
    // Read once for the greeting, so a profile has to be applied before the session starts.
    const struct kalven_settings n = calculator.settings();
    std::cout << "kalven " << KALVEN_VERSION << " - Vireo Spreadsheet Cell Engine\n"
              << "decimal character '" << n.decimal << "', argument separator '" << n.list_separator
              << "', thousands character '" << n.thousands << "'. Type :help for help.\n";
    bool beside = false;
    // readline returns a malloc'd line that the caller must free, or null at end of input, which
    // ends the loop. Copying it first lets the rest of the body use continue and break without
    // leaking.
    while (char* raw = readline("kalven> ")) {
        std::string line = raw;
        std::free(raw);
        if (line.empty()) continue;
        add_history(line.c_str());
        // Commands must match the whole line exactly; anything else, even an unknown word after a
        // colon, goes to the engine as a formula.
        if (line == ":quit" || line == ":q") break;
        if (line == ":help") {
            std::cout << session_help;
        } else if (line == ":bytecode") {
            beside = !beside;
            std::cout << "bytecode " << (beside ? "shown" : "hidden") << '\n';
        } else {
            // The status is dropped: a bad formula prints its error and the session goes on, and
            // main returns 0 afterwards.
            calculator.run(line, false, beside);
        }
        std::cout.flush();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool bytecode = false;
    const char* profile = nullptr;
    std::vector<std::string> formulas;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--help") {
            std::cout << usage;
            return 0;
        }
        if (!options_done && arg == "--version") {
            std::cout << "kalven " << KALVEN_VERSION << '\n';
            return 0;
        }
        if (!options_done && arg == "--bytecode") {
            bytecode = true;
        } else if (!options_done && arg == "--profile") {
            // The file name is the next argument whatever it looks like, and the last --profile
            // given wins. Command line errors share exit status 2 with internal errors.
            if (i + 1 >= argc) {
                std::cerr << "kalven: --profile needs a file name\n";
                return 2;
            }
            profile = argv[++i];
        } else if (!options_done && arg == "--") {
            // Later arguments are all formulas, so -- --5 passes --5 to the engine instead of
            // reporting an unknown option. A single leading minus, as in -10/4, needs no such
            // marker.
            options_done = true;
        } else if (!options_done && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::cerr << "kalven: unknown option " << arg << "\n" << usage;
            return 2;
        } else {
            formulas.push_back(arg);
        }
    }

    // Created after the arguments are read, so --help, --version and bad options return without
    // starting the engine.
    Calculator calculator;
    if (!calculator.ready()) {
        std::cerr << "kalven: the engine could not create an instance\n";
        return 2;
    }
    // The library reports a profile it cannot read.
    if (profile) calculator.read_profile(profile);
    // With --bytecode, even a terminal gets the plain line loop below, since the session has its
    // own switch for showing bytecode.
    if (formulas.empty() && !bytecode && isatty(STDIN_FILENO)) {
        run_session(calculator);
        return status_ok;
    }
    // Keeps the worst status while later formulas still run: results 0, 2, 1 make the exit status
    // 2.
    int status = status_ok;
    auto run = [&](const std::string& text) {
        const Status s = calculator.run(text, bytecode);
        if (s > status) status = s;
    };
    if (!formulas.empty()) {
        for (const std::string& f : formulas) run(f);
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            // getline removes only the newline, so text with CR LF line ends would otherwise pass
            // a stray CR to the engine. Empty lines are passed on too, unlike in the session.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            run(line);
        }
    }
    return status;
}
