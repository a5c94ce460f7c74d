#include "options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "kalven/kalven.h"

namespace kalven_command {
namespace {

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
    "      --cells=FILE    read cells from the CSV file FILE: its first field is A1,\n"
    "                      each record a row; a field that is a number is a number,\n"
    "                      an empty one an empty cell, any other a string\n"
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
    "     could not be written\n";

enum : int { opt_bytecode = 256, opt_json, opt_raw, opt_encoding, opt_cell, opt_cells };

constexpr const char* short_options = "-:hVf:p:j:";  // "-": other arguments in order; ":": missing arguments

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
    {nullptr, 0, nullptr, 0},
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The long option a "--name" or "--name=value" argument names, as
// getopt_long finds it (an unambiguous abbreviation does); null if none.
const struct option* long_option(std::string_view arg) {
    std::string_view name =
        arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
    const struct option* found = nullptr;
    for (const struct option* o = long_options; o->name != nullptr; ++o) {
        if (name == o->name) return o;
        if (!name.empty() && std::string_view(o->name).substr(0, name.size()) == name) {
            if (found != nullptr) return nullptr;
            found = o;
        }
    }
    return found;
}

bool short_takes_argument(char c) {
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
        if (arg.size() < 2 || arg[0] != '-') continue;
        if (arg[1] == '-') {
            const struct option* o = long_option(arg);
            if (o != nullptr && o->has_arg == required_argument && arg.find('=') == std::string_view::npos) ++i;
        } else if (is_letter(arg[1])) {
            for (std::size_t k = 1; k < arg.size(); ++k) {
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
    std::fprintf(stderr, "kalven: %s\nTry 'kalven --help'.\n", problem.c_str());
    return ParseResult::usage_error;
}

const struct option* option_with_value(int value) {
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
        const std::string name =
            last.substr(0, 2) == "--" ? std::string(last) : std::string("-") + static_cast<char>(optopt);
        return usage_error("option '" + name + "' needs an argument");
    }
    if (optopt == 0) return usage_error("unknown option '" + std::string(last.substr(0, last.find('='))) + "'");
    // A known option that was wrong can only be a long one given a value.
    if (const struct option* o = option_with_value(optopt)) {
        return usage_error("option '--" + std::string(o->name) + "' takes no argument");
    }
    return usage_error(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
}

constexpr unsigned most_jobs = 256;

// A number of jobs from 1 to most_jobs, digits only.
bool parse_jobs(const char* text, unsigned& jobs) {
    unsigned n = 0;
    if (*text == '\0') return false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<unsigned>(*c - '0');
        if (n > most_jobs) return false;
    }
    if (n == 0) return false;
    jobs = n;
    return true;
}

void add_argument(Options& options, const char* arg) {
    if (std::strcmp(arg, "-") == 0) {
        options.sources.emplace_back(arg);
    } else {
        options.formulas.emplace_back(arg);
    }
}

}  // namespace

ParseResult parse_options(int argc, char** argv, Options& options) {
    // getopt sees a stand-in for each formula that begins with "-". It
    // permutes pointers, so a stand-in's address names its formula.
    std::vector<char*> args(argv, argv + argc + 1);
    const std::vector<int> negative = negative_formulas(argc, argv);
    std::vector<std::string> stand_ins(negative.size(), "formula");
    std::map<const char*, const char*> formula_of;
    for (std::size_t n = 0; n < negative.size(); ++n) {
        args[negative[n]] = stand_ins[n].data();
        formula_of[stand_ins[n].data()] = argv[negative[n]];
    }
    const auto text = [&](const char* arg) {
        const auto it = formula_of.find(arg);
        return it != formula_of.end() ? it->second : arg;
    };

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
                return ParseResult::exit_ok;
            case 'V':
                std::printf("kalven %s\n", KALVEN_VERSION);
                return ParseResult::exit_ok;
            case 'f':
                options.sources.emplace_back(optarg);
                break;
            case 'p':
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
                options.cells.push_back(CellOption{false, optarg});
                break;
            case opt_cells:
                options.cells.push_back(CellOption{true, optarg});
                break;
            default:
                return option_error(c, args.data());
        }
    }
    // After "--" every argument is a formula, "-" too.
    for (int i = optind; i < argc; ++i) options.formulas.emplace_back(text(args[i]));
    if (!options.formulas.empty() && !options.sources.empty()) {
        return usage_error("formulas and input files ('-' or --file) cannot be combined");
    }
    if (options.json && options.bytecode) return usage_error("--json and --bytecode cannot be combined");
    return ParseResult::run;
}

}  // namespace kalven_command
