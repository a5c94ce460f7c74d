#include "collect/platform/x11/clipboard_targets.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gathra {
namespace {

// The formats as text: "#5<-image/svg+xml", "Rich Text Format<-text/rtf".
std::string describe(const std::vector<std::string>& targets) {
    std::ostringstream out;
    for (const ClipboardFormat& f : clipboard_formats(targets)) {
        if (out.tellp() > 0) out << ", ";
        if (f.fixed != 0)
            out << '#' << f.fixed;
        else
            out << f.name;
        out << "<-" << f.target;
    }
    return out.str();
}

struct TargetCase {
    const char* name;
    std::vector<std::string> targets;
    const char* formats;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

const TargetCase target_cases[] = {
    {"Empty", {}, ""},
    {"SelectionTargetsAreNoFormats", {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}, ""},
    {"MetafilePreferredToSvg",
     {"image/svg+xml", "image/x-os2-metafile"},
     "image/svg+xml<-image/svg+xml, #5<-image/x-os2-metafile"},
    {"SvgIsTheMetafileAlone", {"TARGETS", "image/svg+xml"}, "#5<-image/svg+xml"},
    {"RichTextUnderItsOwnName", {"Rich Text Format"}, "Rich Text Format<-Rich Text Format"},
    {"TextRtfRegisteredAsRichText", {"text/rtf"}, "Rich Text Format<-text/rtf"},
    {"RichTextListedOnce", {"text/rtf", "Rich Text Format"}, "Rich Text Format<-text/rtf"},
    {"TextTargetsAreOneTextFormat", {"UTF8_STRING", "STRING", "text/plain"}, "#1<-UTF8_STRING"},
    {"OtherTargetsByName",
     {"image/png", "image/x-os2-metafile", "text/html"},
     "image/png<-image/png, #5<-image/x-os2-metafile, text/html<-text/html"},
    {"NamesAreCaseSensitive",
     {"rich text format", "TEXT/RTF"},
     "rich text format<-rich text format, TEXT/RTF<-TEXT/RTF"},
};

class ClipboardTargetsTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ClipboardTargetsTest, Formats) { EXPECT_EQ(describe(GetParam().targets), GetParam().formats); }

INSTANTIATE_TEST_SUITE_P(Targets, ClipboardTargetsTest, ::testing::ValuesIn(target_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gathra
