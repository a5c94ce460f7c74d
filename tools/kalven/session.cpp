/*
 * Runs a read-and-evaluate loop on a terminal over one engine and one sheet. A line from the
 * editor is trimmed, then dispatched as a command if it begins with ":", answered with a hint if
 * it is a bare word such as "help", and otherwise run as a formula. Results go to stdout and
 * complaints to stderr, and a failed line does not end the loop. Commands change state that later
 * formulas see: the engine's function mode, the sheet's cells and the session's bytecode flag.
 * After a change to the sheet, the engine's cell function must be set again.
 */
#include "session.h"

#include <sys/stat.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "formula_line.h"
#include "line_editor.h"
#include "profile_keys.h"

namespace kalven_command {
namespace {

// Shared by the editor, which shows it, and by formula(), which indents the caret by its length in
// bytes; so it must stay one column per byte.
constexpr const char* prompt = "kalven> ";

constexpr const char* session_help =
    "Type a formula and press Enter, for example @SUM(2,3)*1.5. Tab completes\n"
    "@function names; Ctrl-C abandons the line.\n"
    "  :set A1 5  give a cell a value: a number, a \"string\", NA or ERR\n"
    "  :unset A1  empty it again\n"
    "  :cells     the cells that hold a value (without any, references give NA)\n"
    "  :bytecode  show or hide the bytecode beside each result\n"
    "  :functions the function mode; :functions complete computes every @function,\n"
    "             :functions faithful (the default) leaves 52 of them NA\n"
    "  :help      this text; :help @PMT tells what the function @PMT takes and gives\n"
    "  :settings  the national settings and the profile they come from\n"
    "  :quit      end the session (also :q or Ctrl-D)\n";

// Given to the editor only; Session::command does its own matching, so a new command has to be
// added in both places and in the help text. ":q" works without being listed here.
const std::vector<std::string> commands = {":help",  ":settings", ":set",       ":unset",
                                           ":cells", ":bytecode", ":functions", ":quit"};

// Words a newcomer tries before :help.
bool is_guess_at_a_command(std::string_view line) {
    // Exact, lower-case matches on the trimmed line. They are caught before the line is run as a
    // formula, so that the newcomer gets a hint instead of a formula error.
    return line == "help" || line == "?" || line == "quit" || line == "exit" || line == "q";
}

// The result is a view into the same buffer, not a copy: formula() subtracts the two data pointers
// to learn how many blanks came before the line.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // With a non-blank found, the search from the end must find one too. For "\t 2+3 " the first
    // is at 2 and the last at 4, so the length is 4 - 2 + 1 = 3.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Names are taken as the library spells them, a closing "(" included where it has one; the lookups
// below strip it before they compare.
std::vector<std::string> function_names() {
    std::vector<std::string> names;
    const std::size_t count = kalven_function_count();
    for (std::size_t i = 0; i < count; ++i) names.emplace_back(kalven_function_info(i)->name);
    return names;
}

// An order other than the first two is shown as NumbersLast, so a new constant needs its own case
// here.
const char* sort_order_name(std::uint16_t order) {
    switch (order) {
        case KALVEN_SORT_NUMBERS_FIRST:
            return "NumbersFirst";
        case KALVEN_SORT_ASCII:
            return "ASCII";
        default:
            return "NumbersLast";
    }
}

// The profile the library reads, as it finds it.
std::string profile_description(const SessionSettings& settings) {
    // An empty string asks for the default search, so the name is passed on only when has_profile
    // says that one was given.
    const ProfileLocation where = profile_location(settings.has_profile ? settings.profile : std::string());
    if (where.path.empty()) return "none (" + where.none + ")";
    struct stat st {};
    return where.path + (stat(where.path.c_str(), &st) == 0 ? "" : " (not found: the defaults)");
}

const char* mode_name(kalven::FunctionMode mode) {
    return mode == kalven::FunctionMode::complete ? "complete" : "faithful";
}

// A function's description in the command's words: the library's names the
// complete mode as every host does; here it is chosen with --functions, or
// :functions in the session. In the complete mode the function is simply
// computed.
std::string description(const kalven::Function& f, kalven::FunctionMode mode) {
    // Must match the start of the library's description byte for byte. If the library's wording
    // changes, the comparison below fails and the description is shown unaltered.
    constexpr std::string_view library_words =
        "Not computed by default (yields NA); computed in the complete function mode: ";
    std::string_view text = f.description;
    // substr cuts its count to the text's length, so a description shorter than the prefix simply
    // compares unequal.
    if (text.substr(0, library_words.size()) != library_words) return std::string(text);
    text.remove_prefix(library_words.size());
    if (mode == kalven::FunctionMode::faithful) {
        return "Not computed by default (yields NA); computed with --functions=complete (:functions complete): " +
               std::string(text);
    }
    std::string computed(text);
    // The rest of the sentence now stands alone, so its first letter is raised. Only ASCII a to z
    // are touched, where the capital lies 32 below: 'p' (112) becomes 'P' (80).
    if (!computed.empty() && computed[0] >= 'a' && computed[0] <= 'z')
        computed[0] = static_cast<char>(computed[0] - 32);
    return computed;
}

// Holds the engine, the sheet and the settings by reference, so all three must outlive it. Its own
// state is the bytecode flag, the text converter and the editor.
class Session {
public:
    Session(kalven::Engine& engine, TextMode mode, Sheet& sheet, const SessionSettings& settings)
        : engine_(engine),
          mode_(mode),
          user_(engine, mode),
          sheet_(sheet),
          settings_(settings),
          beside_(settings.bytecode),
          editor_(prompt, function_names(), commands) {}

    // Prints the banner, then reads until the editor gives no line or handle() returns false; both
    // ends give Status::ok, whatever the formulas did.
    Status run() {
        const kalven::Settings n = engine_.settings();
        std::printf(
            "kalven %s - Vireo Spreadsheet Cell Engine\n"
            "decimal character '%s', argument separator '%s', thousands character '%s'. Type :help for help.\n",
            KALVEN_VERSION, character(n.decimal).c_str(), character(n.list_separator).c_str(),
            character(n.thousands).c_str());
        // Failing to keep history costs only a message; the session goes on without it.
        std::string problem;
        if (!editor_.keep_history(history_path(), problem)) {
            std::fprintf(stderr, "kalven: no history across sessions: %s\n", problem.c_str());
        }
        // Buffered output is pushed out before the editor prompts, here and after each handled
        // line, so that it appears above the next prompt.
        std::fflush(stdout);
        while (const std::optional<std::string> line = editor_.read()) {
            if (!handle(*line)) return Status::ok;
            std::fflush(stdout);
        }
        return Status::ok;
    }

private:
    // A setting's character for the user.
    std::string character(char c) {
        // to_user needs somewhere to report into; the report is not used for a single settings
        // character.
        std::string undefined;
        return user_.to_user(std::string_view(&c, 1), undefined);
    }

    // False when the session ends.
    bool handle(const std::string& typed) {
        // `line` points into `typed`, and both are handed to formula(), which relies on that.
        const std::string_view line = trimmed(typed);
        if (line.empty()) return true;
        // Remembered before it is run, so a formula that fails can be recalled and corrected.
        // Blank lines have already returned.
        editor_.remember(std::string(line));
        if (line == ":quit" || line == ":q") return false;
        if (line[0] == ':') {
            command(line);
        } else if (is_guess_at_a_command(line)) {
            std::fputs("kalven: type :help for help, :quit to end the session\n", stderr);
        } else {
            formula(typed, line);
        }
        return true;
    }

    // Splits at the first blank: ":set  A1 5" gives the name ":set" and the argument "A1 5".
    // Commands that take no argument test for an empty one, so ":cells x" falls through to the
    // unknown-command message.
    void command(std::string_view line) {
        const std::size_t blank = line.find_first_of(" \t");
        // Without a blank the count is npos, which takes the whole line as the name.
        const std::string_view name = line.substr(0, blank);
        const std::string_view argument =
            blank == std::string_view::npos ? std::string_view() : trimmed(line.substr(blank));
        if (name == ":help" && argument.empty()) {
            std::fputs(session_help, stdout);
        } else if (name == ":help") {
            // The first branch has taken the empty argument, so function_help may index the first
            // character of what it gets.
            function_help(argument);
        } else if (name == ":settings" && argument.empty()) {
            show_settings();
        } else if (name == ":set") {
            set_cell(argument);
        } else if (name == ":unset") {
            unset_cell(argument);
        } else if (name == ":cells" && argument.empty()) {
            show_cells();
        } else if (name == ":functions") {
            function_mode(argument);
        } else if (name == ":bytecode" && argument.empty()) {
            beside_ = !beside_;
            std::printf("bytecode %s\n", beside_ ? "shown" : "hidden");
        } else {
            std::fprintf(stderr, "kalven: unknown command %.*s; :help lists the commands\n",
                         static_cast<int>(line.size()), line.data());
        }
    }

    // :help @PMT (also PMT, @pmt or @PMT().
    void function_help(std::string_view argument) {
        // Brought to one form, "@NAME" without a parenthesis: "pmt" and "@PMT(" both end up
        // matching the library's "@PMT(". The "@" goes in first, so back() has a character to
        // read.
        std::string wanted(argument);
        if (wanted[0] != '@') wanted.insert(0, 1, '@');
        if (wanted.back() == '(') wanted.pop_back();
        for (const kalven::Function& f : kalven::functions()) {
            std::string_view name = f.name;
            if (!name.empty() && name.back() == '(') name.remove_suffix(1);
            // Equal sizes are required first, since strncasecmp over name.size() characters alone
            // would accept a longer word that merely begins with the name.
            if (name.size() != wanted.size() || strncasecmp(name.data(), wanted.data(), name.size()) != 0) continue;
            if (!f.signature.empty()) {
                std::printf("%.*s\n", static_cast<int>(f.signature.size()), f.signature.data());
            } else {
                // Without a signature the name stands in for it: "@PMT(" is printed as
                // "@PMT(...)", a name without a parenthesis as it is.
                std::printf("%.*s%s\n", static_cast<int>(f.name.size()), f.name.data(),
                            f.name.back() == '(' ? "...)" : "");
            }
            if (!f.description.empty()) std::printf("  %s\n", description(f, engine_.function_mode()).c_str());
            return;
        }
        std::fprintf(stderr, "kalven: no function %s; Tab after @ lists them\n", wanted.c_str());
    }

    // :functions shows the mode and the functions it leaves NA;
    // :functions complete (or faithful) sets it.
    void function_mode(std::string_view argument) {
        // A valid mode word is set and then falls through to the listing, which so confirms the
        // new mode; an unknown word returns without changing anything.
        if (argument == "complete" || argument == "faithful") {
            engine_.set_function_mode(argument == "complete" ? kalven::FunctionMode::complete
                                                             : kalven::FunctionMode::faithful);
        } else if (!argument.empty()) {
            std::fprintf(stderr, "kalven: :functions %.*s: not a function mode (complete or faithful)\n",
                         static_cast<int>(argument.size()), argument.data());
            return;
        }
        const kalven::FunctionMode mode = engine_.function_mode();
        std::string left;
        std::size_t count = 0;
        for (const kalven::Function& f : kalven::functions()) {
            // Skipping nameless entries also keeps the back() below from reading an empty view.
            if (f.computed_in(mode) || f.name.empty()) continue;
            std::string_view name = f.name;
            if (name.back() == '(') name.remove_suffix(1);
            left += ' ';
            left += name;
            ++count;
        }
        if (count == 0) {
            std::printf("function mode %s: every @function is computed\n", mode_name(mode));
        } else {
            std::printf("function mode %s: %zu functions yield NA (:functions complete computes them):\n %s\n",
                        mode_name(mode), count, left.c_str());
        }
    }

    // :set A1 5, :set B2 "text" (also :set A1=5).
    void set_cell(std::string_view argument) {
        // Either separator ends the name: "A1 5" and "A1=5" both split at index 2, leaving "5"
        // from index 3.
        const std::size_t end = argument.find_first_of(" \t=");
        std::string reason;
        const std::optional<kalven::CellPosition> at = kalven::parse_cell_name(argument.substr(0, end));
        CellValue value;
        if (!at) {
            reason = argument.empty() ? "which cell? :set A1 5" : "not a cell name (A1 to IV8192)";
        } else if (end == std::string_view::npos) {
            // Must be tested before the value is cut out: npos + 1 wraps to 0, and the whole
            // argument would be read as the value.
            reason = "which value? :set A1 5";
        } else if (parse_cell_value(argument.substr(end + 1), user_, value, reason)) {
            // Reached only when both name and value parsed, so a rejected :set leaves the sheet as
            // it was. In the failing case parse_cell_value has filled in the reason.
            sheet_.set(*at, std::move(value));
            cells_changed();
            return;
        }
        std::fprintf(stderr, "kalven: :set%s%.*s: %s\n", argument.empty() ? "" : " ", static_cast<int>(argument.size()),
                     argument.data(), reason.c_str());
    }

    void unset_cell(std::string_view argument) {
        const std::optional<kalven::CellPosition> at = kalven::parse_cell_name(argument);
        if (!at) {
            std::fprintf(stderr, "kalven: :unset%s%.*s: %s\n", argument.empty() ? "" : " ",
                         static_cast<int>(argument.size()), argument.data(),
                         argument.empty() ? "which cell? :unset A1" : "not a cell name (A1 to IV8192)");
            return;
        }
        // Unsetting a cell that holds nothing is no error. If this was the last cell and the
        // command line gave none, the next call takes the cell function away and references go
        // back to NA.
        sheet_.unset(*at);
        cells_changed();
    }

    // References read the cells while there are any, and are NA without.
    void cells_changed() { engine_.set_cells(sheet_.read_by_engine() ? sheet_.reader() : nullptr); }

    // An empty sheet has two meanings, told apart by the same read_by_engine() test that decides
    // whether the engine gets a cell function.
    void show_cells() {
        if (sheet_.empty()) {
            std::puts(sheet_.read_by_engine() ? "no cell holds a value: references give 0 (an empty sheet)"
                                              : "no cells: references give NA (:set A1 5 gives one)");
            return;
        }
        for (const auto& [at, value] : sheet_.in_walk_order()) {
            std::printf("%-7s %s\n", kalven::cell_name(at).c_str(), show_cell_value(*value, user_).c_str());
        }
    }

    // The characters, code page and sort order come from the engine, so they are the ones in
    // force; only the profile line is worked out from the session's settings.
    void show_settings() {
        const kalven::Settings n = engine_.settings();
        std::printf(
            "decimal character    '%s'   [INTL] sDecimal\n"
            "argument separator   '%s'   [INTL] sList (';' separates too)\n"
            "thousands character  '%s'   [INTL] sThousand\n"
            "code page            %u  [KALVEN] CodePage (the engine's characters)\n"
            "sort order           %s  [KALVEN] SortOrder\n"
            "profile              %s\n",
            character(n.decimal).c_str(), character(n.list_separator).c_str(), character(n.thousands).c_str(),
            static_cast<unsigned>(n.code_page), sort_order_name(n.sort_order), profile_description(settings_).c_str());
    }

    // `line` must be a view into `typed`, or the pointer difference below has no meaning.
    void formula(const std::string& typed, std::string_view line) {
        const LineResult result = run_line(engine_, mode_, line, Action::evaluate);
        if (result.outcome.ok()) {
            std::string shown = result.text;
            if (beside_) {
                // The bytecode takes a second run of the same line, made only after the evaluation
                // succeeded. Should it fail, the result is shown alone.
                const LineResult code = run_line(engine_, mode_, line, Action::bytecode);
                if (code.outcome.ok()) shown += "    [" + code.text + ']';
            }
            std::printf("%s\n", shown.c_str());
        }
        // stdout is buffered apart from stderr; flushing keeps the result above messages about it.
        std::fflush(stdout);
        if (!result.outcome.ok() && result.outcome.offset) {
            // The caret goes under the line as it was typed after the prompt.
            const std::size_t lead = static_cast<std::size_t>(line.data() - typed.data());
            // The prompt is 8 characters long, so for "  2+" typed with two leading blanks the
            // caret line starts with 8 + 2 spaces. Tabs are copied as tabs, so that the terminal
            // widens them as it did in the typed line.
            std::string under(std::string_view(prompt).size(), ' ');
            for (std::size_t i = 0; i < lead; ++i) under += typed[i] == '\t' ? '\t' : ' ';
            // The outcome's offset counts from 0 within the trimmed line and is passed on counted
            // from 1.
            under += caret_line(line, *result.outcome.offset + 1, user_);
            std::fprintf(stderr, "%s\n", under.c_str());
        }
        // Asked for after successes too, not only failures; an empty text prints nothing.
        std::fputs(line_messages(Origin{{}, 1, true}, line, result, user_, false).c_str(), stderr);
    }

    kalven::Engine& engine_;
    TextMode mode_;
    UserText user_;
    Sheet& sheet_;
    const SessionSettings& settings_;
    // Starts from settings.bytecode and is flipped by :bytecode; the caller's settings stay
    // unchanged.
    bool beside_;
    LineEditor editor_;
};

}  // namespace

// Changes outlast the session: the engine keeps the function mode last chosen and, if cells were
// set, a cell function that points at `sheet`. The sheet must therefore live as long as the engine
// evaluates with it.
Status run_session(kalven::Engine& engine, TextMode mode, Sheet& sheet, const SessionSettings& settings) {
    return Session(engine, mode, sheet, settings).run();
}

}  // namespace kalven_command
