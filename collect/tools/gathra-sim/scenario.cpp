/*
 * Turns a scenario text into steps and plays them against a simulated desktop, counting what was
 * met, unmet or could not run. verb_of looks up each step in one of two tables and checks its
 * words, first while parsing and again before the row's handler runs; handlers rely on those
 * checks and convert words without testing them. The call step is the pivot: SHOWCCDIALOG returns
 * after the dialog ends, and the steps in between run from inside it through a driver that shares
 * next_ with the outer loop. Call also marks the lengths of the desktop's logs, from which later
 * expectations count.
 */
#include "scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>

#include "collect/platform/sim/sim_host.h"
#include "gathra/gathra.h"
#include "scenario_syntax.h"

namespace gathra::scenario {

using namespace pm;

namespace {

// ---- Checking a step's words ----

constexpr std::int64_t max_uint32 = 0xFFFFFFFF;
// Commands and menu items are narrowed to 16 bits by u16; this limit keeps the narrowing exact.
constexpr std::int64_t max_id = 0xFFFF;
// Positions may go down to -max_pixels - 1, that is -32768, which completes the signed 16-bit
// range.
constexpr std::int64_t max_pixels = 32767;
constexpr std::int64_t max_advance_ms = 24 * 60 * 60 * 1000;  // a day

// Each check returns an error text, empty when the words are good.
std::string need_number(const Step& s, std::size_t at, std::int64_t min, std::int64_t max, const char* what) {
    // The index is not tested here. verb_of compares the word count with the table row before it
    // runs a check, so a row's min_words must cover the words that its check reads
    // unconditionally.
    if (number_in(s.words[at], min, max)) return {};
    std::ostringstream out;
    out << what << " must be a number from " << min << " to " << max << ", not " << quoted(s.words[at].text);
    return out.str();
}

// A quoted word never matches, even with the right spelling: quoting marks free text, and keywords
// have to be bare.
std::string need_word(const Step& s, std::size_t at, std::initializer_list<const char*> words, const char* what) {
    const Token& t = s.words[at];
    if (!t.quoted)
        for (const char* w : words)
            if (t.text == w) return {};
    std::string list;
    for (const char* w : words) list += (list.empty() ? "" : ", ") + std::string(w);
    return std::string(what) + " is one of " + list + ", not " + quoted(t.text);
}

// Lets "dialog" through, because most steps may name the open dialog that way; check_window
// refuses it for a new window.
std::string need_name(const Step& s, std::size_t at) {
    if (s.words[at].quoted || s.words[at].text.empty())
        return "a window is named by a word, not " + quoted(s.words[at].text);
    return {};
}

// Where a step takes either a keyword or free text, this test separates them: library loadable is
// a command to the simulation, while library "loadable" is a path.
bool is_word(const Token& t, const char* word) { return !t.quoted && t.text == word; }

// The first error of several checks.
std::string first(std::initializer_list<std::string> errors) {
    // The list is built in full before this loop starts, so later checks run even when an earlier
    // one has failed. Each must therefore be able to stand alone; their order only decides which
    // error is reported.
    for (const std::string& e : errors)
        if (!e.empty()) return e;
    return {};
}

// Checks two words, the item at `at` and its state after it, for both the window and the menu
// step.
std::string menu_item_words(const Step& s, std::size_t at) {
    return first({need_number(s, at, 0, max_id, "a menu item"),
                  need_word(s, at + 1, {"enabled", "disabled"}, "a menu item's state")});
}

std::string check_desktop(const Step& s) {
    return first({need_number(s, 1, 1, max_pixels, "the width"), need_number(s, 2, 1, max_pixels, "the height")});
}

// The keywords are tried first; whatever else is given, bare or quoted, is a path and has only to
// be non-empty.
std::string check_library(const Step& s) {
    if (is_word(s.words[1], "unloadable") || is_word(s.words[1], "loadable")) return {};
    return s.words[1].text.empty() ? "the library path is empty" : "";
}

std::string check_window(const Step& s) {
    if (std::string e = need_name(s, 1); !e.empty()) return e;
    // window_named resolves this name to the open dialog before it looks at the script's windows,
    // so a window called so could not be reached.
    if (is_word(s.words[1], "dialog")) return "\"dialog\" names the open dialog";
    // After verb, name and title the words come in threes. Nine words leave 6 and pass, seven
    // leave 4 and are refused. The test also guarantees that both words after each "menu" exist.
    if ((s.words.size() - 3) % 3 != 0) return "menu items go as: menu ITEM enabled|disabled";
    for (std::size_t i = 3; i < s.words.size(); i += 3) {
        if (!is_word(s.words[i], "menu")) return "expected \"menu\", found " + quoted(s.words[i].text);
        if (std::string e = menu_item_words(s, i + 1); !e.empty()) return e;
    }
    return {};
}

std::string check_menu(const Step& s) { return first({need_name(s, 1), menu_item_words(s, 2)}); }

// The words after the command are pairs of kind and text. With no pair at all the step is still
// valid and gives the command an empty content.
std::string check_copies(const Step& s) {
    if (std::string e = first({need_name(s, 1), need_number(s, 2, 0, max_id, "the command")}); !e.empty()) return e;
    for (std::size_t i = 3; i < s.words.size(); i += 2) {
        if (!is_word(s.words[i], "metafile") && !is_word(s.words[i], "format"))
            return "expected metafile or format, found " + quoted(s.words[i].text);
        // Reached with a kind as the last word: in a step of four words i is 3, and word 4 does
        // not exist.
        if (i + 1 >= s.words.size()) return "\"" + s.words[i].text + "\" needs a text";
    }
    return {};
}

std::string check_name(const Step& s) { return need_name(s, 1); }

// The table admits two or three words, so has_text tells the two forms apart. A keyword with the
// wrong count, such as clear with a text, matches neither loop and gets the summary of the forms.
std::string check_clipboard(const Step& s) {
    const bool has_text = s.words.size() == 3;
    for (const char* what : {"clear", "busy", "free"})
        if (is_word(s.words[1], what) && !has_text) return {};
    for (const char* what : {"metafile", "format"})
        if (is_word(s.words[1], what) && has_text) return {};
    return "clipboard takes clear, busy, free, metafile \"BYTES\" or format \"NAME\"";
}

std::string check_bitmap(const Step& s) {
    return first(
        {need_number(s, 1, 0, max_id, "a bitmap id"), need_word(s, 2, {"missing", "present"}, "a bitmap's state")});
}

std::string check_metafile_dir(const Step& s) {
    if (is_word(s.words[1], "default")) return {};
    return s.words[1].text.empty() ? "the metafile directory is empty (default: beside the library)" : "";
}

// The caller value may be left out. The size test must stay inside the list, since its elements
// are evaluated whether or not the mode was good, and word 3 may not exist.
std::string check_call(const Step& s) {
    return first({need_number(s, 1, 0, max_uint32, "the mode"),
                  s.words.size() > 3 ? need_number(s, 3, 0, max_uint32, "the caller value") : ""});
}

std::string check_advance(const Step& s) { return need_number(s, 1, 0, max_advance_ms, "the milliseconds"); }

// A quoted word is a button's label, which can be looked up only once the dialog is open, so it
// passes unchecked here.
std::string check_click(const Step& s) { return s.words[1].quoted ? "" : need_number(s, 1, 0, max_id, "a control id"); }

std::string check_key(const Step& s) { return need_word(s, 1, {"Escape", "Tab", "Space"}, "a key"); }

std::string check_nothing(const Step&) { return {}; }

std::string check_result(const Step& s) { return need_number(s, 2, 0, max_uint32, "the result"); }

std::string check_position(const Step& s) {
    return first(
        {need_number(s, 2, -max_pixels - 1, max_pixels, "x"), need_number(s, 3, -max_pixels - 1, max_pixels, "y")});
}

std::string check_size(const Step& s) {
    return first({need_number(s, 2, 0, max_pixels, "the width"), need_number(s, 3, 0, max_pixels, "the height")});
}

// Starts at 2 to pass over "expect" and the expectation's own name.
std::string check_names(const Step& s) {
    for (std::size_t i = 2; i < s.words.size(); ++i)
        if (std::string e = need_name(s, i); !e.empty()) return e;
    return {};
}

std::string check_active(const Step& s) { return need_name(s, 2); }

// Shared by text, checked and unchecked. For text, the word after the id is free text and needs no
// check.
std::string check_control(const Step& s) { return need_number(s, 2, 0, max_id, "a control id"); }

std::string check_focus(const Step& s) {
    return is_word(s.words[2], "none") ? "" : need_number(s, 2, 0, max_id, "a control id");
}

std::string check_expect_bitmap(const Step& s) {
    if (std::string e = need_number(s, 2, 0, max_id, "a control id"); !e.empty()) return e;
    if (s.words.size() == 4)
        return is_word(s.words[3], "none") ? "" : "expect bitmap ID RESOURCE WIDTH HEIGHT, or ID none";
    // The table admits four to six words, so the count of five has to be refused here.
    if (s.words.size() != 6) return "expect bitmap ID RESOURCE WIDTH HEIGHT, or ID none";
    return first({need_number(s, 3, 0, max_id, "a bitmap id"), need_number(s, 4, 0, max_id, "the width"),
                  need_number(s, 5, 0, max_id, "the height")});
}

std::string check_received(const Step& s) {
    if (std::string e = need_name(s, 2); !e.empty()) return e;
    // "nothing" is accepted only as the sole item; in a longer list it falls through to the error
    // at the end.
    if (s.words.size() == 4 && is_word(s.words[3], "nothing")) return {};
    for (std::size_t i = 3; i < s.words.size(); ++i) {
        if (is_word(s.words[i], "terminate")) continue;
        const bool command = is_word(s.words[i], "command");
        // A keyword that takes a number consumes it through ++i. In "expect received w command 5
        // terminate" i is 3 at command, 4 at the 5, and the loop goes on at terminate. A keyword
        // with no word after it falls through to the error.
        if ((command || is_word(s.words[i], "message")) && i + 1 < s.words.size()) {
            if (std::string e =
                    need_number(s, ++i, 0, command ? max_id : max_uint32, command ? "a command" : "a message");
                !e.empty())
                return e;
            continue;
        }
        return "expected nothing, terminate, command N or message N, found " + quoted(s.words[i].text);
    }
    return {};
}

std::string check_alarms(const Step& s) { return need_number(s, 2, 0, max_uint32, "the number of alarms"); }

// As in check_received, "nothing" has to stand alone. Otherwise the words must be the names that
// event_name produces, because expect_file_log compares text.
std::string check_file_log(const Step& s) {
    if (s.words.size() == 3 && is_word(s.words[2], "nothing")) return {};
    for (std::size_t i = 2; i < s.words.size(); ++i)
        if (std::string e = need_word(s, i, {"saved", "deleted", "delete-failed", "save-failed"}, "a file event");
            !e.empty())
            return e;
    return {};
}

// ---- The steps ----

enum class Where : std::uint8_t { anywhere, outside_dialog, inside_dialog };

// Declared early because Handler needs the class name. The tables follow the class, where its
// members can be named.
class Runner;
using Handler = void (Runner::*)(const Step&);
using Check = std::string (*)(const Step&);

// One row of a step table. In the expectations table the counts include "expect" as well, so
// "expect result 1" has three words.
struct Verb {
    const char* name;
    std::size_t min_words;  // the verb included
    std::size_t max_words;  // 0: no limit
    Where where;
    Check check;
    Handler run;
};

// Plays one script once. It keeps references to the script, the options and the stream, so these
// must outlive it.
class Runner {
public:
    Runner(const Script& script, const RunOptions& options, std::ostream& out)
        : script_(script), options_(options), out_(out) {}

    RunResult run();

    // Steps.
    void desktop(const Step& s);
    void library(const Step& s);
    void window(const Step& s);
    void menu(const Step& s);
    void copies(const Step& s);
    void close_window(const Step& s);
    void activate(const Step& s);
    void clipboard(const Step& s);
    void bitmap(const Step& s);
    void old_metafile(const Step& s);
    void metafile_dir(const Step& s);
    void call(const Step& s);
    void advance(const Step& s);
    void click(const Step& s);
    void key(const Step& s);
    void close(const Step& s);
    void show(const Step& s);
    void expect(const Step& s);

    // Expectations.
    void expect_result(const Step& s);
    void expect_visible(const Step& s);
    void expect_position(const Step& s);
    void expect_size(const Step& s);
    void expect_top(const Step& s);
    void expect_order(const Step& s);
    void expect_active(const Step& s);
    void expect_text(const Step& s);
    void expect_checked(const Step& s);
    void expect_focus(const Step& s);
    void expect_bitmap(const Step& s);
    void expect_metafile(const Step& s);
    void expect_received(const Step& s);
    void expect_alarms(const Step& s);
    void expect_message(const Step& s);
    void expect_file_log(const Step& s);

private:
    void run_step(const Step& s);
    bool run_next_step();
    void error(const Step& s, const std::string& message);
    void check(const Step& s, bool ok, const std::string& expected, const std::string& got);
    bool window_named(const Step& s, std::size_t word, HWND& hwnd);
    std::string name_of(HWND hwnd) const;
    std::filesystem::path metafile_path() const;
    std::string describe_metafile() const;
    std::string describe_received(HWND hwnd) const;
    const SimWindow* dialog_control(const Step& s, std::size_t word);

    const Script& script_;
    const RunOptions& options_;
    std::ostream& out_;
    SimDesktop desktop_;
    // Maps the script's names to handles. An entry may outlast its window, so window_named also
    // asks the desktop whether the window still exists.
    std::map<std::string, HWND> windows_;
    // Index of the next step to start. It is advanced before the step runs, so that steps run from
    // within a call do not start that call again.
    std::size_t next_ = 0;
    // Empty until a call has returned, which lets expect_result tell "no call yet" from a result
    // of 0.
    std::optional<std::uint32_t> last_result_;
    // Length of the desktop's file log when the latest call began; the two marks below do the same
    // for alarms and message boxes. Before the first call they are 0, so the whole log counts.
    std::size_t file_log_start_ = 0;
    std::size_t alarms_start_ = 0;
    std::size_t messages_start_ = 0;
    // Empty means that the metafile lies where the library path puts it.
    std::optional<std::string> metafile_dir_;
    RunResult result_;
};

// The expect row serves as a marker: verb_of recognises it by its handler and goes on to the
// expectations table, whose row it returns instead. The limits that apply to an expectation are
// therefore those of its own row.
constexpr Verb verbs[] = {
    {"desktop", 3, 3, Where::outside_dialog, check_desktop, &Runner::desktop},
    {"library", 2, 2, Where::anywhere, check_library, &Runner::library},
    {"window", 3, 0, Where::anywhere, check_window, &Runner::window},
    {"menu", 4, 4, Where::anywhere, check_menu, &Runner::menu},
    {"copies", 3, 0, Where::anywhere, check_copies, &Runner::copies},
    {"close-window", 2, 2, Where::anywhere, check_name, &Runner::close_window},
    {"activate", 2, 2, Where::anywhere, check_name, &Runner::activate},
    {"clipboard", 2, 3, Where::anywhere, check_clipboard, &Runner::clipboard},
    {"bitmap", 3, 3, Where::anywhere, check_bitmap, &Runner::bitmap},
    {"old-metafile", 2, 2, Where::anywhere, check_nothing, &Runner::old_metafile},
    {"metafile-dir", 2, 2, Where::anywhere, check_metafile_dir, &Runner::metafile_dir},
    {"call", 3, 4, Where::outside_dialog, check_call, &Runner::call},
    {"advance", 2, 2, Where::anywhere, check_advance, &Runner::advance},
    {"click", 2, 2, Where::inside_dialog, check_click, &Runner::click},
    {"key", 2, 2, Where::inside_dialog, check_key, &Runner::key},
    {"close", 1, 1, Where::inside_dialog, check_nothing, &Runner::close},
    {"show", 1, 1, Where::anywhere, check_nothing, &Runner::show},
    {"expect", 2, 0, Where::anywhere, check_nothing, &Runner::expect},
};

// Opposites such as visible and hidden share a handler, which reads word 1 to learn which was
// asked. Rows marked inside_dialog let their handlers use the open dialog without testing for it.
constexpr Verb expectations[] = {
    {"result", 3, 3, Where::outside_dialog, check_result, &Runner::expect_result},
    {"visible", 2, 2, Where::inside_dialog, check_nothing, &Runner::expect_visible},
    {"hidden", 2, 2, Where::inside_dialog, check_nothing, &Runner::expect_visible},
    {"position", 4, 4, Where::inside_dialog, check_position, &Runner::expect_position},
    {"size", 4, 4, Where::inside_dialog, check_size, &Runner::expect_size},
    {"top", 2, 2, Where::inside_dialog, check_nothing, &Runner::expect_top},
    {"order", 4, 0, Where::anywhere, check_names, &Runner::expect_order},
    {"active", 3, 3, Where::anywhere, check_active, &Runner::expect_active},
    {"text", 4, 4, Where::inside_dialog, check_control, &Runner::expect_text},
    {"checked", 3, 3, Where::inside_dialog, check_control, &Runner::expect_checked},
    {"unchecked", 3, 3, Where::inside_dialog, check_control, &Runner::expect_checked},
    {"focus", 3, 3, Where::inside_dialog, check_focus, &Runner::expect_focus},
    {"bitmap", 4, 6, Where::inside_dialog, check_expect_bitmap, &Runner::expect_bitmap},
    {"metafile", 3, 3, Where::anywhere, check_nothing, &Runner::expect_metafile},
    {"received", 4, 0, Where::anywhere, check_received, &Runner::expect_received},
    {"alarms", 3, 3, Where::anywhere, check_alarms, &Runner::expect_alarms},
    {"message", 3, 3, Where::anywhere, check_nothing, &Runner::expect_message},
    {"file-log", 3, 0, Where::anywhere, check_file_log, &Runner::expect_file_log},
};

// Takes the table by reference to an array, so its length is deduced and a new row needs no count
// changed.
template <std::size_t N>
const Verb* find_verb(const Verb (&table)[N], const std::string& name) {
    for (const Verb& v : table)
        if (name == v.name) return &v;
    return nullptr;
}

// The verb (or, for expect, the expectation) of a step, its words checked.
const Verb* verb_of(const Step& s, std::string& error) {
    // Needs at least one word, so callers pass over empty lines. On success the row is returned
    // and error is empty; on failure the result is null and error says why.
    const Verb* v = find_verb(verbs, s.words[0].text);
    if (v == nullptr || s.words[0].quoted) {
        error = "unknown step " + quoted(s.words[0].text);
        return nullptr;
    }
    if (v->run == &Runner::expect) {
        // The count is tested here, ahead of the general test, because word 1 is read to choose
        // the row.
        if (s.words.size() < 2) {
            error = "expect needs what to check";
            return nullptr;
        }
        v = find_verb(expectations, s.words[1].text);
        if (v == nullptr) {
            error = "unknown expectation " + quoted(s.words[1].text);
            return nullptr;
        }
    }
    // Must come before the row's check, which indexes words on the strength of min_words.
    if (s.words.size() < v->min_words || (v->max_words != 0 && s.words.size() > v->max_words)) {
        error = "wrong number of words for \"" + s.source + "\"";
        return nullptr;
    }
    error = v->check(s);
    return error.empty() ? v : nullptr;
}

// The braces hold two iterators, not two bytes, so the vector copies the range. A char above 0x7F
// keeps its bit pattern as an unsigned byte.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The words must agree with the list in check_file_log, otherwise an expectation could pass the
// check and never match.
const char* event_name(SimFileEvent::Kind kind) {
    switch (kind) {
        case SimFileEvent::Kind::saved:
            return "saved";
        case SimFileEvent::Kind::deleted:
            return "deleted";
        case SimFileEvent::Kind::delete_failed:
            return "delete-failed";
        case SimFileEvent::Kind::save_failed:
            return "save-failed";
    }
    return "?";
}

// A number the step's check has let through.
std::int64_t value(const Step& s, std::size_t at) { return number_in(s.words[at], INT64_MIN, INT64_MAX).value_or(0); }
// Exact as long as the step's check has limited the word to 0 through max_uint32; a larger or
// negative value would wrap.
std::uint32_t u32(const Step& s, std::size_t at) { return static_cast<std::uint32_t>(value(s, at)); }
std::uint16_t u16(const Step& s, std::size_t at) { return static_cast<std::uint16_t>(value(s, at)); }

// What a file holds: its bytes, or why it holds none.
struct FileContent {
    std::optional<std::string> bytes;  // a regular file's
    std::string other;                 // "absent", "a directory", ...
};

// O_NOFOLLOW makes a symbolic link as the last part of the path fail with ELOOP, so it is reported
// as a link. O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
FileContent read_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {std::nullopt, "absent"};
        if (errno == ELOOP) return {std::nullopt, "a symbolic link"};
        return {std::nullopt, std::string("unreadable (") + std::strerror(errno) + ")"};
    }
    struct stat st {};
    FileContent content;
    // Tested on the open descriptor, not on the path, so the answer concerns the very file that
    // would be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        content.other = S_ISDIR(st.st_mode) ? "a directory" : "no regular file";
    } else {
        std::string bytes;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        // A read error leaves bytes unset, so a partly read file is never compared as if it were
        // whole.
        if (n < 0)
            content.other = std::string("unreadable (") + std::strerror(errno) + ")";
        else
            content.bytes = std::move(bytes);
    }
    ::close(fd);
    return content;
}

}  // namespace

// Goes on after a bad line so that one run reports the errors of the whole text, yet returns no
// script if there was one. A scenario is therefore never played in part because of a syntax error.
std::optional<Script> parse_script(const std::string& name, const std::string& text, std::ostream& errors) {
    Script script;
    script.name = name;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        // Counts blank lines as well, so the numbers in messages match the lines of the file.
        ++number;
        Step step;
        step.line = number;
        std::string error = split_line(line, step.words, step.source);
        // Only the error matters here; run_step looks the row up again, since a Step does not
        // store it.
        if (error.empty() && !step.words.empty()) verb_of(step, error);
        if (!error.empty()) {
            errors << name << ':' << number << ": " << error << '\n';
            ok = false;
            continue;
        }
        if (!step.words.empty()) script.steps.push_back(std::move(step));
    }
    if (!ok) return std::nullopt;
    return script;
}

// ---- Running ----

RunResult Runner::run() {
    std::error_code ignored;
    // A relative path is fixed against the working directory once, before the desktop and
    // metafile_path use it.
    const std::filesystem::path library = std::filesystem::absolute(options_.library_path, ignored);
    std::filesystem::create_directories(library.parent_path(), ignored);
    desktop_.set_library_path(library.string());
    if (options_.shared_flags) desktop_.use_flags(SharedFlags::of_this_process());
    // Every scenario starts without a metafile file left from an earlier run.
    std::filesystem::remove(metafile_path(), ignored);
    // SHOWCCDIALOG is given no desktop, so this one is installed as the platform for the run. The
    // previous platform is put back at the end because desktop_ goes away with the Runner and must
    // not stay installed.
    pm::Platform* previous = install_platform(&desktop_);
    while (next_ < script_.steps.size()) run_step(script_.steps[next_++]);
    install_platform(previous);
    return result_;
}

// Runs steps from the outer loop and, through run_next_step, from within an open dialog. Whether a
// step fits the moment is decided here, because it depends on what earlier steps did and cannot be
// known while parsing.
void Runner::run_step(const Step& s) {
    if (options_.verbose) out_ << script_.name << ':' << s.line << ": " << s.source << '\n';
    std::string ignored;
    // parse_script has passed this step through the same function, so the row is found and the
    // error text is not needed.
    const Verb* v = verb_of(s, ignored);
    const bool open = desktop_.open_dialog() != 0;
    const std::string step = s.words[0].text == "expect" ? "expect " + s.words[1].text : s.words[0].text;
    // A misplaced step is counted as an error and passed over; the steps after it still run.
    if (v->where == Where::inside_dialog && !open)
        return error(s, "no dialog is open: \"" + step + "\" runs between \"call\" and the step that ends the dialog");
    if (v->where == Where::outside_dialog && open)
        return error(s,
                     "the dialog is still open: the steps after \"call\" run inside the dialog until one ends it "
                     "(click \"Done\", key Escape, close), and \"" +
                         step + "\" comes after that");
    (this->*v->run)(s);
}

// The driver's turn: false tells the modal loop that the script is used up, even if the dialog is
// still open.
bool Runner::run_next_step() {
    if (next_ >= script_.steps.size()) return false;
    run_step(script_.steps[next_++]);
    return true;
}

// For a step that could not run. It is counted apart from unmet expectations because main gives it
// the higher exit status, 2 instead of 1.
void Runner::error(const Step& s, const std::string& message) {
    out_ << script_.name << ':' << s.line << ": " << message << '\n';
    ++result_.errors;
}

// Both texts are built by the caller whatever the outcome; `got` is printed only on a mismatch,
// and a met expectation shows only under verbose.
void Runner::check(const Step& s, bool ok, const std::string& expected, const std::string& got) {
    if (ok) {
        ++result_.checks;
        if (options_.verbose) out_ << "  ok: " << expected << '\n';
    } else {
        out_ << script_.name << ':' << s.line << ": expected " << expected << ", got " << got << '\n';
        ++result_.failures;
    }
}

// On failure the error has already been reported and counted, so callers just return. hwnd is then
// of no use to them.
bool Runner::window_named(const Step& s, std::size_t word, HWND& hwnd) {
    const std::string& name = s.words[word].text;
    if (name == "dialog") {
        hwnd = desktop_.open_dialog();
        if (hwnd == 0) error(s, "no dialog is open");
        return hwnd != 0;
    }
    auto it = windows_.find(name);
    if (it == windows_.end() || desktop_.window(it->second) == nullptr) {
        error(s, "no window named " + quoted(name));
        return false;
    }
    hwnd = it->second;
    return true;
}

// Used for output only. The number at the end serves for windows without a name in the script,
// such as one whose name was given to a later window.
std::string Runner::name_of(HWND hwnd) const {
    if (hwnd == 0) return "none";
    if (hwnd == desktop_.open_dialog()) return "dialog";
    for (const auto& [name, h] : windows_)
        if (h == hwnd) return name;
    return "window " + std::to_string(hwnd);
}

// Worked out anew each time, so a library or metafile-dir step moves the file that later steps
// write and inspect. It has to agree with the directory that metafile_dir puts into the desktop's
// environment.
std::filesystem::path Runner::metafile_path() const {
    return metafile_dir_ ? metafile_path_in(*metafile_dir_) : metafile_path_for(desktop_.library_path());
}

std::string Runner::describe_metafile() const {
    const FileContent file = read_file(metafile_path());
    return file.bytes ? quoted(*file.bytes) : file.other;
}

// Adds whether each message was posted or sent. expect_received compares without that mark, so it
// helps to explain a mismatch but is not itself tested.
std::string Runner::describe_received(HWND hwnd) const {
    std::string out;
    for (const SimMessage& m : desktop_.received(hwnd)) {
        if (!out.empty()) out += ", ";
        if (m.msg == WM_COMMAND)
            out += "command " + std::to_string(SHORT1FROMMP(m.mp1));
        else if (m.msg == WM_DDE_TERMINATE)
            out += "terminate";
        else
            out += "message " + std::to_string(m.msg);
        out += m.posted ? " (posted)" : " (sent)";
    }
    return out.empty() ? "nothing" : out;
}

// Null means that the error is already counted, so callers skip their check and one missing
// control is not counted twice.
const SimWindow* Runner::dialog_control(const Step& s, std::size_t word) {
    const std::uint32_t id = u32(s, word);
    const SimWindow* c = desktop_.window(desktop_.WinWindowFromID(desktop_.open_dialog(), id));
    if (c == nullptr) error(s, "the dialog has no control " + std::to_string(id));
    return c;
}

// ---- Steps ----

void Runner::desktop(const Step& s) {
    desktop_.resize(static_cast<std::int32_t>(value(s, 1)), static_cast<std::int32_t>(value(s, 2)));
}

void Runner::library(const Step& s) {
    const Token& t = s.words[1];
    if (is_word(t, "unloadable")) return desktop_.set_module_loadable(false);
    if (is_word(t, "loadable")) return desktop_.set_module_loadable(true);
    std::error_code failed;
    // Made absolute so that the library's place, and the metafile path derived from it, do not
    // hang on the working directory.
    const std::filesystem::path path = std::filesystem::absolute(t.text, failed);
    if (failed) return error(s, "the library path " + quoted(t.text) + " cannot be used: " + failed.message());
    std::filesystem::create_directories(path.parent_path(), failed);
    desktop_.set_library_path(path.string());
}

void Runner::window(const Step& s) {
    const HWND hwnd = desktop_.create_window(s.words[2].text);
    // Reusing a name redirects it to the new window. The earlier window is not destroyed; it only
    // loses its name.
    windows_[s.words[1].text] = hwnd;
    for (std::size_t i = 3; i < s.words.size(); i += 3)
        desktop_.set_menu_item(hwnd, u16(s, i + 1), s.words[i + 2].text == "disabled");
}

void Runner::menu(const Step& s) {
    HWND hwnd = 0;
    if (window_named(s, 1, hwnd)) desktop_.set_menu_item(hwnd, u16(s, 2), s.words[3].text == "disabled");
}

void Runner::copies(const Step& s) {
    HWND hwnd = 0;
    if (!window_named(s, 1, hwnd)) return;
    // Texts of kind format add up in the order given, while a second metafile replaces the first.
    SimClipboardContent content;
    for (std::size_t i = 3; i < s.words.size(); i += 2) {
        if (s.words[i].text == "metafile")
            content.metafile = bytes_of(s.words[i + 1].text);
        else
            content.formats.push_back(s.words[i + 1].text);
    }
    desktop_.on_command(hwnd, u16(s, 2), std::move(content));
}

void Runner::close_window(const Step& s) {
    HWND hwnd = 0;
    if (!window_named(s, 1, hwnd)) return;
    // The name "dialog" resolves to the open dialog, which has its own step and must not be
    // destroyed from here.
    if (hwnd == desktop_.open_dialog()) return error(s, "the dialog closes with close");
    desktop_.destroy_window(hwnd);
    // Forgets the name, so a later step that uses it is reported as naming no window.
    windows_.erase(s.words[1].text);
}

void Runner::activate(const Step& s) {
    HWND hwnd = 0;
    if (window_named(s, 1, hwnd)) desktop_.activate(hwnd);
}

// check_clipboard has settled the forms: word 2 exists whenever metafile or format is reached, and
// the last line can only be format.
void Runner::clipboard(const Step& s) {
    const std::string& what = s.words[1].text;
    if (what == "clear") return desktop_.clear_clipboard();
    if (what == "busy") return desktop_.set_clipboard_busy(true);
    if (what == "free") return desktop_.set_clipboard_busy(false);
    if (what == "metafile") return desktop_.put_clipboard_metafile(bytes_of(s.words[2].text));
    desktop_.put_clipboard_format(s.words[2].text);
}

void Runner::bitmap(const Step& s) { desktop_.set_bitmap_missing(u32(s, 1), s.words[2].text == "missing"); }

// Writes a regular file, never through a symbolic link.
void Runner::old_metafile(const Step& s) {
    const std::filesystem::path path = metafile_path();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
        const int why = errno;
        return error(s, "cannot write " + path.string() + ": " +
                            (why == ELOOP ? std::string("it is a symbolic link") : std::strerror(why)));
    }
    const std::string& bytes = s.words[1].text;
    // A short write counts as a failure too. An empty text passes, 0 bytes written out of 0, and
    // leaves an empty file.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) error(s, "cannot write " + path.string());
}

void Runner::metafile_dir(const Step& s) {
    if (is_word(s.words[1], "default"))
        metafile_dir_.reset();
    else
        metafile_dir_ = s.words[1].text;
    // The desktop's environment and metafile_dir_ are set together. If they differed, expectations
    // would look for the file in another place than the one the variable names.
    desktop_.set_environment(metafile_directory_variable, metafile_dir_);
}

void Runner::call(const Step& s) {
    const std::uint32_t mode = u32(s, 1);
    const std::uint32_t caller_value = s.words.size() > 3 ? u32(s, 3) : 0;
    // The marks are taken before the call, so that whatever happens while the dialog opens or runs
    // is counted as well.
    file_log_start_ = desktop_.file_events().size();
    alarms_start_ = desktop_.alarms().size();
    messages_start_ = desktop_.message_boxes().size();
    // While the dialog is open, the modal loop runs the following steps, one
    // per turn, until the dialog ends or the script does.
    desktop_.set_driver([this](SimDesktop&) { return run_next_step(); });
    // By the time this returns, the steps inside the dialog have moved next_ on, and the outer
    // loop resumes behind them. With the call at index 2 and the dialog ended by step 4, next_
    // goes from 3 to 5 meanwhile.
    last_result_ = SHOWCCDIALOG(mode, s.words[2].text.c_str(), caller_value);
    // The driver holds this Runner, so it is taken away as soon as the call is over.
    desktop_.set_driver(nullptr);
    if (options_.verbose) out_ << "  SHOWCCDIALOG returned " << *last_result_ << '\n';
}

void Runner::advance(const Step& s) { desktop_.advance(static_cast<std::uint64_t>(value(s, 1))); }

void Runner::click(const Step& s) {
    const Token& t = s.words[1];
    std::uint32_t id = 0;
    // A quoted word is matched against the button's full text and the first match among the
    // children is used. A bare number goes straight to the control with that id, whatever its
    // kind.
    if (t.quoted) {
        // Not null: the table runs this step only while a dialog is open.
        const SimWindow* dialog = desktop_.window(desktop_.open_dialog());
        const auto it = std::find_if(dialog->children.begin(), dialog->children.end(), [&](HWND c) {
            const SimWindow* w = desktop_.window(c);
            return w->kind == SimWindowKind::button && w->text == t.text;
        });
        if (it == dialog->children.end()) return error(s, "the dialog has no button " + quoted(t.text));
        id = desktop_.window(*it)->id;
    } else {
        id = u32(s, 1);
    }
    if (!desktop_.click(id)) error(s, "the dialog has no control " + std::to_string(id) + " to click");
}

void Runner::key(const Step& s) {
    const std::string& name = s.words[1].text;
    // check_key admits three names, so what is neither Escape nor Tab is Space.
    desktop_.press_key(name == "Escape" ? VK_ESC : name == "Tab" ? VK_TAB : VK_SPACE);
}

void Runner::close(const Step&) { desktop_.close_dialog(); }

// Prints even without verbose and counts neither as a check nor as an error.
void Runner::show(const Step& s) {
    out_ << script_.name << ':' << s.line << ": desktop " << desktop_.width() << " x " << desktop_.height() << ", time "
         << desktop_.now() << " ms\n";
    for (HWND hwnd : desktop_.window_order()) {
        const SimWindow& w = *desktop_.window(hwnd);
        out_ << "  " << name_of(hwnd) << ' ' << quoted(w.text) << (w.visible ? " visible" : " hidden") << " at " << w.x
             << ' ' << w.y << " size " << w.cx << ' ' << w.cy
             << (desktop_.WinQueryActiveWindow(HWND_DESKTOP) == hwnd ? " active" : "") << '\n';
    }
    out_ << "  " << metafile_path().string() << ": " << describe_metafile() << '\n';
}

// For a step that begins with expect, verb_of returns the expectation's row, so this calls that
// handler and not itself.
void Runner::expect(const Step& s) {
    std::string ignored;
    const Verb* v = verb_of(s, ignored);
    (this->*v->run)(s);
}

// ---- Expectations ----

void Runner::expect_result(const Step& s) {
    const std::uint32_t want = u32(s, 2);
    // Counted as an error, not as an unmet expectation, because there is nothing to compare with.
    if (!last_result_) return error(s, "no call has returned yet");
    check(s, *last_result_ == want, "result " + std::to_string(want), std::to_string(*last_result_));
}

void Runner::expect_visible(const Step& s) {
    const bool want = s.words[1].text == "visible";
    const bool got = desktop_.WinIsWindowVisible(desktop_.open_dialog()) != FALSE;
    check(s, got == want, want ? "the dialog visible" : "the dialog hidden", got ? "visible" : "hidden");
}

void Runner::expect_position(const Step& s) {
    const std::int64_t x = value(s, 2), y = value(s, 3);
    const SimWindow& d = *desktop_.window(desktop_.open_dialog());
    check(s, d.x == x && d.y == y, "position " + std::to_string(x) + " " + std::to_string(y),
          std::to_string(d.x) + " " + std::to_string(d.y));
}

void Runner::expect_size(const Step& s) {
    const std::int64_t cx = value(s, 2), cy = value(s, 3);
    const SimWindow& d = *desktop_.window(desktop_.open_dialog());
    check(s, d.cx == cx && d.cy == cy, "size " + std::to_string(cx) + " " + std::to_string(cy),
          std::to_string(d.cx) + " " + std::to_string(d.cy));
}

void Runner::expect_top(const Step& s) {
    // The front of window_order is taken as the topmost window; an empty order gives 0, which
    // name_of shows as "none".
    const HWND top = desktop_.window_order().empty() ? 0 : desktop_.window_order().front();
    check(s, top == desktop_.open_dialog(), "the dialog on top", name_of(top) + " on top");
}

// Tests relative order, not adjacency. With A B C on the desktop, "A C" finds positions 0 and 2
// and passes; "C A" finds 2 and then 0 and fails.
void Runner::expect_order(const Step& s) {
    const std::vector<HWND> order = desktop_.window_order();
    // Starts below the first position, so that a window at 0 passes the strict comparison. Being
    // strict, it also fails a name given twice in a row.
    std::ptrdiff_t last = -1;
    bool ok = true;
    for (std::size_t i = 2; i < s.words.size(); ++i) {
        HWND hwnd = 0;
        if (!window_named(s, i, hwnd)) return;
        const std::ptrdiff_t at = std::find(order.begin(), order.end(), hwnd) - order.begin();
        ok = ok && at > last;
        last = at;
    }
    std::string got, want;
    for (HWND hwnd : order) got += (got.empty() ? "" : " ") + name_of(hwnd);
    for (std::size_t i = 2; i < s.words.size(); ++i) want += (want.empty() ? "" : " ") + s.words[i].text;
    check(s, ok, "the order " + want, got);
}

void Runner::expect_active(const Step& s) {
    const HWND active = desktop_.WinQueryActiveWindow(HWND_DESKTOP);
    HWND want = 0;
    // For "none" want stays 0, the handle that stands for no active window.
    if (s.words[2].text != "none" && !window_named(s, 2, want)) return;
    check(s, active == want, s.words[2].text + " active", name_of(active) + " active");
}

void Runner::expect_text(const Step& s) {
    if (const SimWindow* c = dialog_control(s, 2))
        check(s, c->text == s.words[3].text, "text " + quoted(s.words[3].text), quoted(c->text));
}

void Runner::expect_checked(const Step& s) {
    const bool want = s.words[1].text == "checked";
    // Any non-zero state counts as checked.
    if (const SimWindow* c = dialog_control(s, 2))
        check(s, (c->check != 0) == want, s.words[2].text + (want ? " checked" : " unchecked"),
              c->check != 0 ? "checked" : "unchecked");
}

void Runner::expect_focus(const Step& s) {
    const SimWindow* focused = desktop_.window(desktop_.focus());
    // Ids are compared as text, so "none" can never equal a number that was asked for.
    const std::string got = focused == nullptr ? "none" : std::to_string(focused->id);
    if (is_word(s.words[2], "none")) return check(s, focused == nullptr, "no focus", got);
    check(s, got == std::to_string(u32(s, 2)), "the focus on " + std::to_string(u32(s, 2)), got);
}

void Runner::expect_bitmap(const Step& s) {
    const SimWindow* c = dialog_control(s, 2);
    if (c == nullptr) return;
    const LoadedBitmap* b = desktop_.bitmap(c->bitmap);
    const std::string got = b == nullptr ? "none"
                                         : std::to_string(b->resource_id) + " " + std::to_string(b->image.width) + " " +
                                               std::to_string(b->image.height);
    // Four words can only be the "none" form, by check_expect_bitmap; otherwise the resource id,
    // width and height must all agree.
    if (s.words.size() == 4) return check(s, b == nullptr, "no bitmap", got);
    const std::string want =
        std::to_string(u32(s, 3)) + " " + std::to_string(u32(s, 4)) + " " + std::to_string(u32(s, 5));
    check(s, got == want, "bitmap " + want, got);
}

void Runner::expect_metafile(const Step& s) {
    const FileContent file = read_file(metafile_path());
    const std::string got = file.bytes ? quoted(*file.bytes) : file.other;
    // Bare absent asks for no file, and a directory or a link in its place does not satisfy it.
    // Quoted "absent" is ordinary content and goes to the comparison below.
    if (is_word(s.words[2], "absent")) return check(s, file.other == "absent", "no " + metafile_path().string(), got);
    // An empty optional equals no string, so a file that is absent or unreadable fails even
    // against an empty text.
    check(s, file.bytes == s.words[2].text, metafile_path().string() + " holding " + quoted(s.words[2].text), got);
}

void Runner::expect_received(const Step& s) {
    HWND hwnd = 0;
    if (!window_named(s, 2, hwnd)) return;
    // The expected list, in the same words as the description.
    std::vector<std::string> want;
    // Each keyword and its number become one entry, as in the list built from the messages.
    // "command 5 terminate" gives two entries, "command 5" and "terminate".
    for (std::size_t i = 3; i < s.words.size(); ++i) {
        const std::string& w = s.words[i].text;
        if (w == "nothing") break;
        if (w == "terminate")
            want.push_back(w);
        else
            want.push_back(w + " " + std::to_string(u32(s, ++i)));
    }
    // No start mark is applied here, unlike with alarms. The lists must agree in length and order,
    // and a command or terminate has its own wording, so "message N" with its number does not
    // match it.
    std::vector<std::string> got;
    for (const SimMessage& m : desktop_.received(hwnd)) {
        if (m.msg == WM_COMMAND)
            got.push_back("command " + std::to_string(SHORT1FROMMP(m.mp1)));
        else if (m.msg == WM_DDE_TERMINATE)
            got.push_back("terminate");
        else
            got.push_back("message " + std::to_string(m.msg));
    }
    std::string want_text;
    for (const std::string& w : want) want_text += (want_text.empty() ? "" : ", ") + w;
    check(s, got == want, s.words[2].text + " receiving " + (want.empty() ? "nothing" : want_text),
          describe_received(hwnd));
}

void Runner::expect_alarms(const Step& s) {
    const std::uint32_t want = u32(s, 2);
    // The desktop's list runs on from call to call; subtracting the mark leaves those since the
    // latest one began.
    const std::size_t got = desktop_.alarms().size() - alarms_start_;
    check(s, got == want, std::to_string(want) + " alarm(s) since the call", std::to_string(got));
}

void Runner::expect_message(const Step& s) {
    const Token& want = s.words[2];
    const auto& boxes = desktop_.message_boxes();
    std::string got;
    bool found = false;
    // It is enough that one box since the mark contains the text somewhere; the others are
    // gathered for the message on a mismatch.
    for (std::size_t i = messages_start_; i < boxes.size(); ++i) {
        got += (got.empty() ? "" : ", ") + quoted(boxes[i].text);
        found = found || boxes[i].text.find(want.text) != std::string::npos;
    }
    if (got.empty()) got = "none";
    // Bare none compares counts and passes only if no box was added since the mark. Quoted "none"
    // is a text to search for.
    if (is_word(want, "none")) return check(s, boxes.size() == messages_start_, "no message", got);
    check(s, found, "a message with " + quoted(want.text), got);
}

// Both sides become one line of words, so the events since the latest call must agree in number
// and order. "nothing" leaves want empty, which equals the line built from no events.
void Runner::expect_file_log(const Step& s) {
    std::string want, got;
    for (std::size_t i = 2; i < s.words.size(); ++i) {
        if (is_word(s.words[i], "nothing")) break;
        want += (want.empty() ? "" : " ") + s.words[i].text;
    }
    const auto& events = desktop_.file_events();
    for (std::size_t i = file_log_start_; i < events.size(); ++i)
        got += (got.empty() ? "" : " ") + std::string(event_name(events[i].kind));
    check(s, got == want, "file log " + (want.empty() ? std::string("nothing") : want),
          got.empty() ? std::string("nothing") : got);
}

// A new Runner brings its own desktop, so windows, clipboard and logs do not carry over from one
// script to the next.
RunResult run_script(const Script& script, const RunOptions& options, std::ostream& out) {
    Runner runner(script, options, out);
    return runner.run();
}

}  // namespace gathra::scenario
