// gathra-sim: rehearses a macro's use of SHOWCCDIALOG without a desktop.
// Runs each scenario file against a fresh simulated desktop and reports the
// expectations that were not met.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

constexpr const char* usage =
    "Usage: gathra-sim [OPTION]... SCENARIO...\n"
    "Runs each SCENARIO file against a simulated desktop: source windows with\n"
    "their texts and menus, the clipboard, the clock and the user's clicks and\n"
    "keys, around calls of SHOWCCDIALOG. Prints every expectation that was not\n"
    "met. The scenario format is described in gathra-sim(1). A SCENARIO of -\n"
    "reads standard input.\n"
    "\n"
    "  --library PATH  where the simulated library file lies; TEMP01.MET is\n"
    "                  written beside it (default: in a directory of the run's\n"
    "                  own, removed at the end)\n"
    "  --shared-flags  use the library-wide flags of the real library (the\n"
    "                  user's block /gathra-UID) instead of the desktop's own\n"
    "  -v, --verbose   echo each step and each expectation met\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when every expectation was met, 1 when one was not, 2 for\n"
    "a usage error, a scenario that cannot be read or parsed, or a step that\n"
    "could not run.\n";

// Returns 2 so that run can report a bad command line and leave in a single return statement. The
// text goes to standard error, which keeps standard output for results, help and version.
int usage_error(const std::string& message) {
    std::cerr << "gathra-sim: " << message << "\nTry 'gathra-sim --help'.\n";
    return 2;
}

// The whole file, or nothing with the reason in `why`.
std::optional<std::string> read_input(const std::string& name, std::string& why) {
    // Standard input is borrowed, not opened here, so the closes below are guarded to leave
    // descriptor 0 open.
    const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Opening a directory for reading succeeds, so it has to be caught here. If fstat itself
    // fails, the read below gets its chance to report the error.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        if (fd != STDIN_FILENO) ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    // After an interrupted read n is -1 and the loop goes on, which is why the append is guarded
    // by n > 0.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    // The reason is taken before close, which may change errno.
    if (n < 0) why = std::strerror(errno);
    if (fd != STDIN_FILENO) ::close(fd);
    // Bytes gathered before a failed read are dropped, so a truncated scenario is never run.
    if (n < 0) return std::nullopt;
    return text;
}

// A directory of this run's own for the library file, removed at the end.
class RunDirectory {
public:
    // mkdtemp rewrites the X's in place, so pattern is a real name only after success. On failure
    // path_ stays empty, which run takes as the sign that there is no directory.
    RunDirectory() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/gathra-sim-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // The error_code form reports a failed removal without throwing filesystem_error, which would
    // end the program if it left a destructor.
    ~RunDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory while the other object still relied on it.
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

int run(int argc, char** argv) {
    gathra::scenario::RunOptions options;
    // Values from 256 up cannot collide with the letters that getopt_long returns for short
    // options.
    enum : int { library_option = 256, shared_flags_option };
    static const option long_options[] = {
        {"library", required_argument, nullptr, library_option},
        {"shared-flags", no_argument, nullptr, shared_flags_option},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages, so that usage_error words them.
    opterr = 0;
    // The leading + stops parsing at the first word that is no option, so in "-v a -h" the -h is
    // taken as a scenario name.
    for (int c; (c = getopt_long(argc, argv, "+vhV", long_options, nullptr)) != -1;) {
        switch (c) {
            case library_option:
                // "--library=" arrives with an empty argument. Let through, it would look below as
                // if the option had not been given.
                if (optarg[0] == '\0') return usage_error("--library needs a path");
                options.library_path = optarg;
                break;
            case shared_flags_option:
                options.shared_flags = true;
                break;
            case 'v':
                options.verbose = true;
                break;
            case 'h':
                std::cout << usage;
                return 0;
            case 'V':
                std::cout << "gathra-sim (GATHRA) " << GATHRA_VERSION_TEXT << '\n';
                return 0;
            default: {
                const std::string given = argv[optind - 1];
                // A mistyped short option leaves its letter in optopt, an unknown long one leaves
                // 0. "--library" without its path leaves 256, which strchr narrows to the null
                // character and finds at the string's end, so the test is false and the word
                // itself is examined next.
                if (optopt != 0 && std::strchr("vhV", optopt) == nullptr)
                    return usage_error(std::string("unknown option -") + static_cast<char>(optopt));
                if (given.rfind("--library", 0) == 0) return usage_error("--library needs a path");
                return usage_error("unknown option " + given.substr(0, given.find('=')));
            }
        }
    }
    if (optind >= argc) return usage_error("no scenario given");

    // Without --library the library file lies where nothing else does.
    RunDirectory directory;
    if (options.library_path.empty()) {
        if (directory.path().empty()) {
            std::cerr << "gathra-sim: cannot make a directory for the run: " << std::strerror(errno) << '\n';
            return 2;
        }
        // The scenarios of one run share this path; Runner::run removes the metafile at its start.
        options.library_path = directory.path() + "/libgathra.so.1";
    }

    // The status only rises: 1 replaces 0 alone, and 2 is never replaced. An unreadable file
    // followed by one with an unmet expectation still ends in 2.
    int status = 0;
    for (int i = optind; i < argc; ++i) {
        const std::string file = argv[i];
        std::string why;
        const std::optional<std::string> text = read_input(file, why);
        if (!text) {
            std::cerr << "gathra-sim: cannot read " << file << ": " << why << '\n';
            status = 2;
            continue;
        }
        const auto script = gathra::scenario::parse_script(file, *text, std::cerr);
        if (!script) {
            status = 2;
            continue;
        }
        const gathra::scenario::RunResult r = gathra::scenario::run_script(*script, options, std::cout);
        std::cout << file << ": " << r.checks << " expectation(s) met, " << r.failures << " not";
        if (r.errors != 0) std::cout << ", " << r.errors << " step(s) could not run";
        std::cout << '\n';
        if (r.errors != 0)
            status = 2;
        else if (r.failures != 0 && status == 0)
            status = 1;
    }
    return status;
}

}  // namespace

// Catching here also makes sure the stack is unwound, so the run's directory is removed before the
// message is printed.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "gathra-sim: " << e.what() << '\n';
        return 2;
    }
}
