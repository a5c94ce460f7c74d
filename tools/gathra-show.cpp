// gathra-show: calls SHOWCCDIALOG as a word processor's macro would, and
// prints its result.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gathra/gathra.h"

namespace {

constexpr const char* usage =
    "Usage: gathra-show MODE TITLE [VALUE]\n"
    "Calls SHOWCCDIALOG(MODE, TITLE, VALUE) and prints its result in decimal.\n"
    "MODE: 1 a range or chart from the spreadsheet, 2 a slide from the\n"
    "presentation program, 3 the handouts dialog, 0 the dialog without a copy\n"
    "action. TITLE: the exact window text of the source window. VALUE: the\n"
    "caller value (default 0).\n"
    "The dialog runs on the X11 desktop when DISPLAY names one and\n"
    "GATHRA_PLATFORM is not \"sim\"; on an empty simulated desktop otherwise.\n"
    "TEMP01.MET is written beside the library file.\n"
    "Exit status: 0 when the call returned, 2 for a usage error.\n";

// Accepts decimal, 0x hexadecimal and 0-prefixed octal, as strtoull does with base 0, so 0x10
// gives 16 and 010 gives 8. The whole text must be used up; 4294967295 passes and 4294967296 does
// not. On failure value is left as it was.
bool parse_number(const char* text, std::uint32_t& value) {
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || n > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::uint32_t mode = 0, value = 0;
    // argv[3] is parsed only when it was given; otherwise value keeps its 0.
    if ((argc != 3 && argc != 4) || !parse_number(argv[1], mode) || (argc == 4 && !parse_number(argv[3], value))) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::printf("%u\n", static_cast<unsigned>(SHOWCCDIALOG(mode, argv[2], value)));
    return 0;
}
