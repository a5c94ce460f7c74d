// gathra-show: calls SHOWCCDIALOG as a word processor's macro would, and
// prints its result.
#include <getopt.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gathra/gathra.h"

namespace {

constexpr const char* usage =
    "Usage: gathra-show [OPTION]... MODE TITLE [VALUE]\n"
    "Calls SHOWCCDIALOG(MODE, TITLE, VALUE) as a word processor's macro would\n"
    "and prints its result in decimal.\n"
    "\n"
    "MODE: 1 a range or chart from the spreadsheet, 2 a slide from the\n"
    "presentation program, 3 the handouts dialog, 0 the dialog without a copy\n"
    "action, any other number the dialog with the metafile step only.\n"
    "TITLE: the exact window text of the source window; the dialog stays\n"
    "hidden until a window with that text exists. VALUE: the caller value\n"
    "(default 0).\n"
    "\n"
    "  -t, --timeout SECONDS  end the dialog after SECONDS as if Done (Cancel\n"
    "                         in the handouts dialog) were chosen\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "The dialog runs on the X11 desktop DISPLAY names; GATHRA_PLATFORM=sim\n"
    "chooses the simulated desktop, where the user closes it at once.\n"
    "TEMP01.MET is written beside the library file, or in GATHRA_METAFILE_DIR.\n"
    "Exit status: 0 when the call returned, 2 for a usage error.\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "gathra-show: %s\nTry 'gathra-show --help'.\n", message.c_str());
    return 2;
}

// A 32-bit number, decimal or hexadecimal after 0x.
bool parse_number(const char* text, std::uint32_t& value) {
    const bool hexadecimal = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text + (hexadecimal ? 2 : 0);
    if (*digits < '0' || *digits > (hexadecimal ? 'f' : '9')) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(digits, &end, hexadecimal ? 16 : 10);
    if (errno != 0 || end == digits || *end != '\0' || n > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(n);
    return true;
}

bool parse_seconds(const char* text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds > 0 && seconds <= 86400;
}

}  // namespace

int main(int argc, char** argv) {
    static const option long_options[] = {
        {"timeout", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    const char* timeout = nullptr;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "+t:hV", long_options, nullptr)) != -1;) {
        switch (c) {
            case 't':
                if (!parse_seconds(optarg))
                    return usage_error(std::string("--timeout needs a number of seconds from 0 to 86400, not \"") +
                                       optarg + "\"");
                timeout = optarg;
                break;
            case 'h':
                std::fputs(usage, stdout);
                return 0;
            case 'V':
                std::printf("gathra-show (GATHRA) %s\n", GATHRA_VERSION_TEXT);
                return 0;
            default: {
                const std::string given = argv[optind - 1];
                if (optopt == 't' || given.rfind("--timeout", 0) == 0) return usage_error("--timeout needs a value");
                if (optopt != 0) return usage_error(std::string("unknown option -") + static_cast<char>(optopt));
                return usage_error("unknown option " + given.substr(0, given.find('=')));
            }
        }
    }
    const int operands = argc - optind;
    if (operands < 1) return usage_error("missing MODE and TITLE");
    if (operands < 2) return usage_error("missing TITLE");
    if (operands > 3) return usage_error("too many arguments: MODE TITLE [VALUE]");
    std::uint32_t mode = 0, value = 0;
    if (!parse_number(argv[optind], mode))
        return usage_error(std::string("MODE must be a number from 0 to 4294967295, not \"") + argv[optind] + "\"");
    if (operands == 3 && !parse_number(argv[optind + 2], value))
        return usage_error(std::string("VALUE must be a number from 0 to 4294967295, not \"") + argv[optind + 2] +
                           "\"");
    const char* title = argv[optind + 1];
    if (timeout != nullptr) setenv("GATHRA_DIALOG_TIMEOUT", timeout, 1);

    // Never a silent wait: the dialog stays hidden until the source exists.
    // The library says so once the call has its desktop; without one it
    // says only why there is none.
    std::string notice = std::string("gathra-show: waiting for a window titled \"") + title +
                         "\"; the dialog shows once it exists and ends " +
                         (mode == 3 ? "with OK or Cancel" : "with Copy to Scrivo or Done");
    if (timeout != nullptr) notice += std::string(", or after ") + timeout + " s";
    setenv("GATHRA_WAIT_NOTICE", notice.c_str(), 1);
    std::printf("%u\n", static_cast<unsigned>(SHOWCCDIALOG(mode, title, value)));
    return 0;
}
