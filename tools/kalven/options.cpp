#include "options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "kalven/kalven.h"

namespace kalven_command {
namespace {

// Printed as it stands by --help. The limits and defaults are written out in it, so a change to
// most_jobs, to a parser or to the option table has to be repeated here by hand.
constexpr const char* help_text =
    "Usage: kalven [OPTION]... [FORMULA]...\n"
    "Evaluates each FORMULA with the Vireo Spreadsheet Cell Engine and prints its\n"
    "result text, one line for each. Without FORMULA it reads one formula per line\n"
    "from each --file, or from standard input ('-'); when standard input and output\n"
    "are a terminal, that is an interactive session with line editing, history and\n"
    "completion (:help lists its commands).\n"
    "\n"
    "  -f, --file=FILE     read formulas from FILE, one per line ('-' is standard\n"
    "                      input); may be given more than once\n"
    "  -p, --profile=FILE  read the national settings from the INI file FILE\n"
    "      --cell=NAME=VALUE\n"
    "                      give the cell NAME (A1 to IV8192) the VALUE: a number,\n"
    "                      a \"string\" in double quotes, NA or ERR; may be given\n"
    "                      more than once\n"
    "      --cells=FILE    read cells from the CSV file FILE ('-' is standard input):\n"
    "                      its first field is A1, each record a row; a field that\n"
    "                      is a number is a number, an empty one an empty cell, any\n"
    "                      other a string\n"
    "      --delimiter=C   the character between the fields of CSV files (default ,)\n"
    "      --functions=MODE  faithful (the default: the functions the engine always\n"
    "                      only accepted yield NA) or complete (every @function\n"
    "                      computed); also [KALVEN] Functions in the profile\n"
    "      --seed=N        start @RAND at the 32-bit state N (0 to 4294967295, or\n"
    "                      0x0 to 0xFFFFFFFF), the same with any -j\n"
    "      --rows=FILE     run the FORMULAs for every record of the CSV file FILE\n"
    "                      ('-' is standard input), each written for row 1, and\n"
    "                      print a CSV line of their results for each record\n"
    "      --header        with --rows, the first record names the fields: skipped\n"
    "      --sheet=FILE    compute the CSV file FILE ('-' is standard input) as a\n"
    "                      sheet, each field entered as a user types it into its\n"
    "                      cell, and print the sheet's values as CSV\n"
    "      --formulas      with --sheet, print the cells' entries instead\n"
    "      --json          print one JSON object per line: line, formula, code,\n"
    "                      kind, value, text, and offset and reason for a failure\n"
    "      --bytecode      print each formula's compiled bytecode in hexadecimal\n"
    "                      instead of its result\n"
    "      --encoding=ENC  how formulas, cells and results are written: utf-8 (the\n"
    "                      default, in every locale), converted to the engine's\n"
    "                      code page and back, or native, the code page's own bytes\n"
    "      --raw           the same as --encoding=native\n"
    "  -j, --jobs=N        evaluate the input lines on N threads (1 to 256, default\n"
    "                      1); the output is the same, in the same order\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "  --                  end the options: every argument after it is a formula\n"
    "\n"
    "A formula begins with + - @ ( # $, a digit or the decimal character, for\n"
    "example +10/4, -2^2 or @SUM(2,3)*1.5 (one that begins with - and a letter\n"
    "goes after --). Formulas are upper-cased before they are read, the letters of\n"
    "the engine's code page included ([KALVEN] CodePage: 1004, 850 or 437).\n"
    "\n"
    "Without --cell or --cells, cell and range references give NA. With cells, a\n"
    "reference gives the cell's value (an empty cell is 0), and @SUM, @AVG, @COUNT,\n"
    "@MIN, @MAX, @VAR and @STD take a range's cells that are not empty as their\n"
    "arguments: kalven --cell A1=2 --cell A2=3 '@SUM(A1..A9)*A2' prints 15.\n"
    "\n"
    "Every input line gives one output line, in order. A blank line gives a blank\n"
    "line. A line that fails gives an empty line, and on standard error\n"
    "  kalven: LINE:COLUMN: REASON: TEXT\n"
    "with FILE: first when reading files; the one formula of a command line gives\n"
    "  kalven: column COLUMN: REASON\n"
    "\n"
    "The national settings come from the profile named by --profile, else by the\n"
    "environment variable KALVEN_PROFILE (set but empty: none), else\n"
    "$XDG_CONFIG_HOME/kalven/profile.ini (default ~/.config/kalven/profile.ini):\n"
    "[INTL] sDecimal, sList, sThousand; [KALVEN] SortOrder, CodePage.\n"
    "\n"
    "Exit status:\n"
    "  0  every formula was evaluated\n"
    "  1  at least one formula failed (it did not compile, or its text could not\n"
    "     be given to the engine)\n"
    "  2  a usage error: an unknown option, a missing argument, options that\n"
    "     cannot be combined\n"
    "  3  an internal error of the engine (its number and name are reported)\n"
    "  4  a file could not be read (or a --cells file is not CSV), or the output\n"
    "     could not be written\n"
    "A reader that closes the pipe ends kalven by SIGPIPE, as it ends other\n"
    "commands: the shell reports 141 (with SIGPIPE ignored, the status is 4).\n";

enum : int {
    // Starting at 256 keeps these values apart from the character codes of the short options, from
    // '?' and ':' and from the 1 that getopt_long returns for an argument that is no option.
    opt_bytecode = 256,
    opt_json,
    opt_raw,
    opt_encoding,
    opt_cell,
    opt_cells,
    opt_delimiter,
    opt_functions,
    opt_seed,
    opt_rows,
    opt_header,
    opt_sheet,
    opt_formulas,
};

constexpr const char* short_options = "-:hVf:p:j:";  // "-": other arguments in order; ":": missing arguments

// With a null flag, getopt_long returns the last column. Options that also have a letter give that
// letter, so one case serves both spellings. The row of zeros ends the table for getopt_long and
// for the loops here that stop at a null name.
constexpr struct option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"file", required_argument, nullptr, 'f'},
    {"profile", required_argument, nullptr, 'p'},
    {"bytecode", no_argument, nullptr, opt_bytecode},
    {"json", no_argument, nullptr, opt_json},
    {"raw", no_argument, nullptr, opt_raw},
    {"encoding", required_argument, nullptr, opt_encoding},
    {"jobs", required_argument, nullptr, 'j'},
    {"cell", required_argument, nullptr, opt_cell},
    {"cells", required_argument, nullptr, opt_cells},
    {"delimiter", required_argument, nullptr, opt_delimiter},
    {"functions", required_argument, nullptr, opt_functions},
    {"seed", required_argument, nullptr, opt_seed},
    {"rows", required_argument, nullptr, opt_rows},
    {"header", no_argument, nullptr, opt_header},
    {"sheet", required_argument, nullptr, opt_sheet},
    {"formulas", no_argument, nullptr, opt_formulas},
    {nullptr, 0, nullptr, 0},
};

// ASCII letters only, whatever the locale. This is what separates "-p", read as options, from "-2"
// or "-@PI", read as formulas.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The long options a "--name" or "--name=value" argument may name, as
// getopt_long finds them: the one it names exactly, else every one it
// abbreviates (one alone is the option; several, an ambiguity).
std::vector<const struct option*> long_option_matches(std::string_view arg) {
    // The name ends before the first "=": in "--file=x" that is at 6, and 6 - 2 leaves the 4
    // characters of "file".
    const std::string_view name =
        arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
    std::vector<const struct option*> found;
    for (const struct option* o = long_options; o->name != nullptr; ++o) {
        // An exact name wins at once and drops what was found before it. Otherwise "--cell" would
        // be ambiguous, being the beginning of "cells" too.
        if (name == o->name) return {o};
        // "--he" finds both help and header, "--hel" only help. An empty name, as in "--=x", would
        // begin every option and is left out.
        if (!name.empty() && std::string_view(o->name).substr(0, name.size()) == name) found.push_back(o);
    }
    return found;
}

// The long option a "--name" or "--name=value" argument names; null if none
// or several.
const struct option* long_option(std::string_view arg) {
    const std::vector<const struct option*> found = long_option_matches(arg);
    return found.size() == 1 ? found.front() : nullptr;
}

bool short_takes_argument(char c) {
    // The 2 skips the leading "-:", which are settings and not options. The character must not be
    // null: strchr would find the end of the string, and at[1] would lie beyond it.
    const char* at = std::strchr(short_options + 2, c);
    return at != nullptr && at[1] == ':';
}

// The argument indexes of formulas that begin with "-": getopt would read
// "-2^2" as options. The arguments of options are skipped.
std::vector<int> negative_formulas(int argc, char** argv) {
    std::vector<int> found;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        // A lone "-" is left alone here: getopt passes it on as an ordinary argument, and
        // add_argument makes it standard input.
        if (arg.size() < 2 || arg[0] != '-') continue;
        if (arg[1] == '-') {
            const struct option* o = long_option(arg);
            // In "--profile -x" the second argument is the option's value and must not be taken
            // for a formula; with "=" the value is in the same argument. An unknown or ambiguous
            // name skips nothing, and getopt_long reports it later.
            if (o != nullptr && o->has_arg == required_argument && arg.find('=') == std::string_view::npos) ++i;
        } else if (is_letter(arg[1])) {
            for (std::size_t k = 1; k < arg.size(); ++k) {
                // The first letter that takes an argument ends the group, since the rest is its
                // value: "-pfile" is complete in itself, while in "-hp" the p is last and takes
                // the next argument, which is skipped.
                if (short_takes_argument(arg[k])) {
                    if (k + 1 == arg.size()) ++i;
                    break;
                }
            }
        } else {
            found.push_back(i);
        }
    }
    return found;
}

ParseResult usage_error(const std::string& problem) {
    // The result is returned so that a caller can report and leave in one statement; main turns it
    // into the exit status.
    std::fprintf(stderr, "kalven: %s\nTry 'kalven --help'.\n", problem.c_str());
    return ParseResult::usage_error;
}

const struct option* option_with_value(int value) {
    // Searches by the returned value, so a letter such as 'h' finds its long entry as well.
    for (const struct option* o = long_options; o->name != nullptr; ++o) {
        if (o->val == value) return o;
    }
    return nullptr;
}

// What getopt_long's '?' and ':' mean, in words. A long option is never
// wrong in the middle of an argument, so optind has passed it; a missing
// argument can only be at the end.
ParseResult option_error(int c, char** args) {
    const std::string_view last = args[optind - 1];
    if (c == ':') {
        // A long option is named as it was typed, abbreviation included. A short one is named by
        // optopt alone, so "-hp" without a value is reported as '-p' and not as the whole group.
        const std::string name =
            last.substr(0, 2) == "--" ? std::string(last) : std::string("-") + static_cast<char>(optopt);
        return usage_error("option '" + name + "' needs an argument");
    }
    if (optopt == 0) {
        // Unknown, or an abbreviation of several: said as getopt_long says it.
        const std::vector<const struct option*> found = long_option_matches(last);
        if (found.size() > 1) {
            std::string problem = "option '" + std::string(last) + "' is ambiguous; possibilities:";
            for (const struct option* o : found) problem += " '--" + std::string(o->name) + "'";
            return usage_error(problem);
        }
        // Any "=value" is cut off: "--bogus=1" is reported as '--bogus'. Without "=", find gives
        // npos and the whole argument stays.
        return usage_error("unknown option '" + std::string(last.substr(0, last.find('='))) + "'");
    }
    // A known option that was wrong can only be a long one given a value.
    if (const struct option* o = option_with_value(optopt)) {
        // "--json=1" ends here with optopt equal to opt_json. The full name from the table is
        // shown, even when an abbreviation was typed. Every short letter has a long entry too, so
        // a letter that is not found is an unknown one.
        return usage_error("option '--" + std::string(o->name) + "' takes no argument");
    }
    return usage_error(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
}

// The messages and the help text spell this limit out as 256 and do not follow a change here.
constexpr unsigned most_jobs = 256;

// A number of jobs from 1 to most_jobs, digits only.
bool parse_jobs(const char* text, unsigned& jobs) {
    unsigned n = 0;
    if (*text == '\0') return false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<unsigned>(*c - '0');
        // Tested after each digit, so n is at most 256 before it is multiplied and cannot overflow
        // however long the text is. "300" goes 3, 30, 300 and is refused at the third digit.
        if (n > most_jobs) return false;
    }
    // Refuses "0" and "000"; leading zeros before another digit are accepted, so "08" is 8.
    if (n == 0) return false;
    // The caller's value changes only on success.
    jobs = n;
    return true;
}

// A 32-bit state: decimal digits, or 0x and hexadecimal ones.
bool parse_seed(std::string_view text, std::uint32_t& seed) {
    int base = 10;
    // More than two characters are required, so "0x" alone stays decimal and is refused at its
    // "x". Example: "0x1F" gives 1, then 1 * 16 + 15 = 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    // 64 bits leave room for the step that goes too far: n is at most 0xFFFFFFFF before it is
    // multiplied by 10 or 16. 4294967296 is therefore seen as too large instead of wrapping to 0.
    std::uint64_t n = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            // Signs, blanks and, in a decimal number, hexadecimal letters end here: "-1" and "1F"
            // are refused.
            return false;
        }
        n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (n > 0xFFFFFFFFu) return false;
    }
    seed = static_cast<std::uint32_t>(n);
    return true;
}

// The field delimiter of CSV files: one character that cannot begin a
// quoted field or end a record.
bool parse_delimiter(std::string_view text, char& delimiter) {
    if (text.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // The comparison with 0x80 needs the unsigned value, since a signed char is never that large.
    // It limits the delimiter to ASCII; a tab or a semicolon is accepted.
    if (c == '"' || c == '\n' || c == '\r' || c == '\0' || c >= 0x80) return false;
    delimiter = text[0];
    return true;
}

void add_argument(Options& options, const char* arg) {
    // "-" joins the same list as the --file names, so the sources keep their order on the command
    // line.
    if (std::strcmp(arg, "-") == 0) {
        options.sources.emplace_back(arg);
    } else {
        options.formulas.emplace_back(arg);
    }
}

}  // namespace

// Fills `options` as it reads, so after a usage error it may hold part of the settings and should
// not be used. An option with a single value that is given twice keeps the last one. getopt keeps
// its place in global variables, so two calls must not run at the same time.
ParseResult parse_options(int argc, char** argv, Options& options) {
    // getopt sees a stand-in for each formula that begins with "-". It
    // permutes pointers, so a stand-in's address names its formula.
    std::vector<char*> args(argv, argv + argc + 1);
    const std::vector<int> negative = negative_formulas(argc, argv);
    // Created at its full size and never resized, because the addresses of these characters serve
    // as keys below and a reallocation could move them. The text must not begin with "-", or
    // getopt would read it as options again.
    std::vector<std::string> stand_ins(negative.size(), "formula");
    std::map<const char*, const char*> formula_of;
    for (std::size_t n = 0; n < negative.size(); ++n) {
        args[negative[n]] = stand_ins[n].data();
        formula_of[stand_ins[n].data()] = argv[negative[n]];
    }
    // Looks up the pointer, not the characters: an argument the user really typed as "formula" has
    // another address and is returned as it is.
    const auto text = [&](const char* arg) {
        const auto it = formula_of.find(arg);
        return it != formula_of.end() ? it->second : arg;
    };

    // Silences getopt's own messages; option_error writes them instead.
    opterr = 0;
    optind = 0;  // a full reset of getopt's state
    int c;
    while ((c = getopt_long(argc, args.data(), short_options, long_options, nullptr)) != -1) {
        switch (c) {
            case 1:  // an argument that is no option, in its place
                add_argument(options, text(optarg));
                break;
            case 'h':
                std::fputs(help_text, stdout);
                // Stops at once: what follows --help is not examined, but a wrong option before it
                // has already been reported.
                return ParseResult::exit_ok;
            case 'V':
                std::printf("kalven %s\n", KALVEN_VERSION);
                return ParseResult::exit_ok;
            case 'f':
                options.sources.emplace_back(optarg);
                break;
            case 'p':
                // Kept apart from the name, so that an empty one, as in "--profile=", still counts
                // as given and main tries to open it.
                options.has_profile = true;
                options.profile = optarg;
                break;
            case opt_bytecode:
                options.bytecode = true;
                break;
            case opt_json:
                options.json = true;
                break;
            case opt_raw:
                // --raw and --encoding set the same field, so the later of them decides.
                options.encoding = TextMode::native;
                break;
            case opt_encoding:
                if (std::strcmp(optarg, "utf-8") == 0 || std::strcmp(optarg, "UTF-8") == 0 ||
                    std::strcmp(optarg, "utf8") == 0) {
                    options.encoding = TextMode::utf8;
                } else if (std::strcmp(optarg, "native") == 0) {
                    options.encoding = TextMode::native;
                } else {
                    return usage_error("invalid encoding '" + std::string(optarg) + "' (utf-8 or native)");
                }
                break;
            case 'j':
                if (!parse_jobs(optarg, options.jobs)) {
                    return usage_error("invalid number of jobs '" + std::string(optarg) + "' (1 to 256)");
                }
                break;
            case opt_cell:
                // --cell and --cells share one list, which keeps the order they were given in; the
                // flag tells a file name from a NAME=VALUE text.
                options.cells.push_back(CellOption{false, optarg});
                break;
            case opt_cells:
                options.cells.push_back(CellOption{true, optarg});
                break;
            case opt_delimiter:
                if (!parse_delimiter(optarg, options.delimiter)) {
                    return usage_error("invalid delimiter '" + std::string(optarg) +
                                       "' (one character, not a quotation mark or a line break)");
                }
                break;
            case opt_functions:
                if (std::strcmp(optarg, "complete") == 0) {
                    options.functions = kalven::FunctionMode::complete;
                } else if (std::strcmp(optarg, "faithful") == 0) {
                    // Stored although it is the default: main asks the profile only when no mode
                    // is set, so this overrides a profile that says complete.
                    options.functions = kalven::FunctionMode::faithful;
                } else {
                    return usage_error("invalid function mode '" + std::string(optarg) + "' (complete or faithful)");
                }
                break;
            case opt_rows:
                options.rows = optarg;
                break;
            case opt_header:
                options.header = true;
                break;
            case opt_sheet:
                options.sheet = optarg;
                break;
            case opt_formulas:
                options.entries = true;
                break;
            case opt_seed: {
                std::uint32_t seed = 0;
                if (!parse_seed(optarg, seed)) {
                    return usage_error("invalid seed '" + std::string(optarg) +
                                       "' (0 to 4294967295, or 0x0 to 0xFFFFFFFF)");
                }
                // An optional, so a seed of 0 differs from no seed at all: main still passes the 0
                // to the engine.
                options.seed = seed;
                break;
            }
            default:
                return option_error(c, args.data());
        }
    }
    // After "--" every argument is a formula, "-" too.
    for (int i = optind; i < argc; ++i) options.formulas.emplace_back(text(args[i]));
    // A "-" counts as a source, so "kalven - +1" is refused as well.
    if (!options.formulas.empty() && !options.sources.empty()) {
        return usage_error("formulas and input files ('-' or --file) cannot be combined");
    }
    if (options.json && options.bytecode) return usage_error("--json and --bytecode cannot be combined");
    if (options.header && !options.rows) return usage_error("--header goes with --rows");
    if (options.entries && !options.sheet) return usage_error("--formulas goes with --sheet");
    if (options.sheet) {
        // A sheet's cells are its file's; its instance is its own.
        if (!options.formulas.empty() || !options.sources.empty()) {
            return usage_error("--sheet takes no formulas ('-', --file or arguments)");
        }
        if (!options.cells.empty() || options.rows)
            return usage_error("--sheet cannot be combined with --cell, --cells or --rows");
        if (options.bytecode) return usage_error("--sheet and --bytecode cannot be combined");
        if (options.seed) return usage_error("--sheet and --seed cannot be combined (a sheet's instance is its own)");
    }
    if (options.rows) {
        // This refuses --rows with --file or "-" too: formulas and sources cannot both be present
        // by now, so where there are sources there are no formulas.
        if (options.formulas.empty()) return usage_error("--rows needs formulas on the command line");
        if (options.bytecode) return usage_error("--rows and --bytecode cannot be combined");
    }
    // Standard input is read once: for cells, for records or for formulas.
    std::size_t cells_from_input = 0;
    // Each true adds 1. The flag has to be tested as well, because "--cell=-" also has the
    // argument "-" but reads no file.
    for (const CellOption& c : options.cells) cells_from_input += c.from_file && c.argument == "-";
    if (cells_from_input > 1) return usage_error("--cells - (standard input) can be given only once");
    // An unset optional never equals "-", so no separate test for --rows is needed.
    if (cells_from_input == 1 && options.rows == "-") {
        return usage_error("--cells - and --rows - cannot be combined (standard input is read once)");
    }
    if (cells_from_input == 1) {
        // With neither formulas nor sources, the command reads its formulas from standard input,
        // which clashes with --cells - just as an explicit "-" does.
        bool formulas_from_input = options.formulas.empty() && options.sources.empty();
        for (const std::string& s : options.sources) formulas_from_input = formulas_from_input || s == "-";
        if (formulas_from_input) {
            return usage_error(
                "--cells - and formulas from standard input cannot be combined (give the formulas as arguments or "
                "with --file)");
        }
    }
    return ParseResult::run;
}

bool Options::cells_from_standard_input() const {
    // The same test as the count in parse_options, which lets at most one such entry through.
    for (const CellOption& c : cells) {
        if (c.from_file && c.argument == "-") return true;
    }
    return false;
}

}  // namespace kalven_command
