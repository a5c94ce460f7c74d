/*
 * Turns the text of a scenario into checked steps, then plays them against a simulated desktop.
 * Parsing looks up each line in the same tables that running uses, so the handlers can rely on the
 * number of words. One cursor into the steps is shared by the outer loop and the modal loop of an
 * open dialog: a call step hands the steps after it to the dialog, and the outer loop goes on from
 * wherever the dialog left off. Failures are printed and counted, and the run continues.
 */
#include "scenario.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>

#include "collect/metafile_file.h"
#include "collect/platform/common/platform_selection.h"
#include "collect/platform/common/shared_flags.h"
#include "collect/platform/sim/sim_desktop.h"
#include "gathra/gathra.h"

namespace gathra::scenario {

using namespace pm;

// ---- Parsing ----

namespace {

// Returns 0 to 15, or -1 for any other character, which split_line takes as a bad escape.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits one line into words. Returns an error text, empty when the line is good.
std::string split_line(const std::string& line, std::vector<Token>& words, std::string& source) {
    std::size_t i = 0;
    // Stays at the end of the last word, so the echoed source leaves out trailing blanks and a
    // closing comment.
    std::size_t end_of_source = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so files with CR LF line ends read the same as
        // those with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            // Remembered because several steps treat a bare word as a keyword and the same word in
            // quotes as plain text. An empty pair of quotes still makes a word.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // Tested before escapes are decoded, so an escaped quote goes into the text and
                // does not close it.
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size()) return "a backslash ends the line";
                    const char e = line[i++];
                    switch (e) {
                        case 'n':
                            d = '\n';
                            break;
                        case 't':
                            d = '\t';
                            break;
                        case '0':
                            // Only the single digit is taken: \01 gives a zero byte followed by
                            // the character 1. The text is a std::string, so the zero byte does
                            // not end it.
                            d = '\0';
                            break;
                        case '\\':
                        case '"':
                            d = e;
                            break;
                        case 'x': {
                            // Exactly two digits are read, each only after checking that the line
                            // goes that far. \x41 gives 4 * 16 + 1 = 65, the letter A, and in
                            // \x414 the last 4 is an ordinary character.
                            const int hi = i < line.size() ? hex_digit(line[i]) : -1;
                            const int lo = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
                            if (hi < 0 || lo < 0) return "\\x needs two hexadecimal digits";
                            d = static_cast<char>(hi * 16 + lo);
                            i += 2;
                            break;
                        }
                        default:
                            return std::string("unknown escape \\") + e;
                    }
                }
                t.text.push_back(d);
            }
            if (!closed) return "a quoted text is not closed";
        } else {
            // A # ends a bare word and starts a comment even without a blank before it, so abc#d
            // gives the word abc. Inside quotes it is an ordinary character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                if (line[i] == '"') return "a quote inside a word";
                t.text.push_back(line[i++]);
            }
        }
        words.push_back(std::move(t));
        end_of_source = i;
    }
    source = line.substr(0, end_of_source);
    const std::size_t first = source.find_first_not_of(" \t");
    source = first == std::string::npos ? std::string{} : source.substr(first);
    return {};
}

}  // namespace

// ---- Running ----

namespace {

// When a step may run, judged by whether the desktop has an open dialog at the moment the step's
// turn comes. It cannot be checked while parsing, since it depends on what the earlier steps did.
enum class Where : std::uint8_t { anywhere, outside_dialog, inside_dialog };

class Runner;
using Handler = void (Runner::*)(const Step&);

// One row of the tables below. The word counts are checked by verb_of and the dialog rule by
// run_step, both before the handler is called, so a handler may index its first min_words words
// without a check of its own, but must test for the optional ones.
struct Verb {
    const char* name;
    std::size_t min_words;  // the verb included
    std::size_t max_words;  // 0: no limit
    Where where;
    Handler run;
};

// Plays one script once: the cursor and the totals are not reset, so a second run needs a new
// Runner. It keeps references to the script, the options and the stream, which must all outlive
// it.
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
    void fail(const Step& s, const std::string& message);
    void check(const Step& s, bool ok, const std::string& expected, const std::string& got);
    bool number(const Step& s, std::size_t word, std::uint32_t& value);
    bool window_named(const Step& s, std::size_t word, HWND& hwnd);
    std::string name_of(HWND hwnd) const;
    std::filesystem::path metafile_path() const;
    std::string describe_received(HWND hwnd) const;
    const SimWindow* dialog_control(const Step& s, std::size_t word);

    const Script& script_;
    const RunOptions& options_;
    std::ostream& out_;
    SimDesktop desktop_;
    // The names given by window steps. A handle here may belong to a window that is gone, so look
    // names up through window_named, which asks the desktop too.
    std::map<std::string, HWND> windows_;
    // Index of the next step to run. It is advanced both by run() and, while a dialog is open, by
    // the driver set in call().
    std::size_t next_ = 0;
    // Empty until the first call has returned, so that expecting a result too early is told apart
    // from a result of 0.
    std::optional<std::uint32_t> last_result_;
    HWND last_dialog_ = 0;
    // This and the next two are the lengths of the desktop's logs when the latest call began. The
    // logs keep growing over the whole script, and the expectations look only at the entries from
    // these marks on. Before the first call they are 0, so the whole log counts.
    std::size_t file_log_start_ = 0;
    std::size_t alarms_start_ = 0;
    std::size_t messages_start_ = 0;
    // Empty means the metafile lies beside the library; otherwise it is the directory set by a
    // metafile-dir step.
    std::optional<std::string> metafile_dir_;
    RunResult result_;
};

// Word counts include the verb. Adding a step takes a row here and a handler; a row whose
// max_words is 0 needs a handler that checks the extra words itself.
constexpr Verb verbs[] = {
    {"desktop", 3, 3, Where::outside_dialog, &Runner::desktop},
    {"library", 2, 2, Where::anywhere, &Runner::library},
    {"window", 3, 0, Where::anywhere, &Runner::window},
    {"menu", 4, 4, Where::anywhere, &Runner::menu},
    {"copies", 3, 0, Where::anywhere, &Runner::copies},
    {"close-window", 2, 2, Where::anywhere, &Runner::close_window},
    {"activate", 2, 2, Where::anywhere, &Runner::activate},
    {"clipboard", 2, 3, Where::anywhere, &Runner::clipboard},
    {"bitmap", 3, 3, Where::anywhere, &Runner::bitmap},
    {"old-metafile", 2, 2, Where::anywhere, &Runner::old_metafile},
    {"metafile-dir", 2, 2, Where::anywhere, &Runner::metafile_dir},
    {"call", 3, 4, Where::outside_dialog, &Runner::call},
    {"advance", 2, 2, Where::anywhere, &Runner::advance},
    {"click", 2, 2, Where::inside_dialog, &Runner::click},
    {"key", 2, 2, Where::inside_dialog, &Runner::key},
    {"close", 1, 1, Where::inside_dialog, &Runner::close},
    {"show", 1, 1, Where::anywhere, &Runner::show},
    {"expect", 2, 0, Where::anywhere, &Runner::expect},
};

// Word counts here include both expect and the name of the expectation, so expect result 0 has
// three words. Opposites such as visible and hidden share one handler, which reads the second word
// to learn which was meant.
constexpr Verb expectations[] = {
    {"result", 3, 3, Where::outside_dialog, &Runner::expect_result},
    {"visible", 2, 2, Where::inside_dialog, &Runner::expect_visible},
    {"hidden", 2, 2, Where::inside_dialog, &Runner::expect_visible},
    {"position", 4, 4, Where::inside_dialog, &Runner::expect_position},
    {"size", 4, 4, Where::inside_dialog, &Runner::expect_size},
    {"top", 2, 2, Where::inside_dialog, &Runner::expect_top},
    {"order", 4, 0, Where::anywhere, &Runner::expect_order},
    {"active", 3, 3, Where::anywhere, &Runner::expect_active},
    {"text", 4, 4, Where::inside_dialog, &Runner::expect_text},
    {"checked", 3, 3, Where::inside_dialog, &Runner::expect_checked},
    {"unchecked", 3, 3, Where::inside_dialog, &Runner::expect_checked},
    {"focus", 3, 3, Where::inside_dialog, &Runner::expect_focus},
    {"bitmap", 4, 6, Where::inside_dialog, &Runner::expect_bitmap},
    {"metafile", 3, 3, Where::anywhere, &Runner::expect_metafile},
    {"received", 4, 0, Where::anywhere, &Runner::expect_received},
    {"alarms", 3, 3, Where::anywhere, &Runner::expect_alarms},
    {"message", 3, 3, Where::anywhere, &Runner::expect_message},
    {"file-log", 3, 0, Where::anywhere, &Runner::expect_file_log},
};

// Names are compared exactly, including case. Returns null for an unknown name, which verb_of
// turns into a message.
template <std::size_t N>
const Verb* find_verb(const Verb (&table)[N], const std::string& name) {
    for (const Verb& v : table)
        if (name == v.name) return &v;
    return nullptr;
}

// The verb (or, for expect, the expectation) of a step.
const Verb* verb_of(const Step& s, std::string& error) {
    // The step must have at least one word; parse_script drops empty lines before it gets here.
    const Verb* v = find_verb(verbs, s.words[0].text);
    if (v == nullptr) {
        error = "unknown step \"" + s.words[0].text + "\"";
        return nullptr;
    }
    // For an expect step the caller gets the row of the expectation itself, so its own word counts
    // and dialog rule apply in place of the general ones.
    if (v->run == &Runner::expect) {
        // Needed before the second word is read, because the general word count below has not been
        // checked at this point.
        if (s.words.size() < 2) {
            error = "expect needs what to check";
            return nullptr;
        }
        v = find_verb(expectations, s.words[1].text);
        if (v == nullptr) {
            error = "unknown expectation \"" + s.words[1].text + "\"";
            return nullptr;
        }
    }
    if (s.words.size() < v->min_words || (v->max_words != 0 && s.words.size() > v->max_words)) {
        error = "wrong number of words for \"" + s.source + "\"";
        return nullptr;
    }
    return v;
}

// Writes a text in the form split_line reads back, so output can be pasted into a scenario. Bytes
// outside printable ASCII become two-digit escapes: a line feed prints as \x0A.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // The byte must be unsigned: with a signed char, values from 0x80 up would be negative and
    // give a negative index into the digits. 0x9F gives 0x9F >> 4 = 9 and 0x9F & 15 = 15, hence
    // \x9F.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            static constexpr char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// An unopenable file gives no value and an empty file gives an empty string, so callers can tell
// an absent metafile from an empty one.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// These are the words a scenario uses in expect file-log, so changing one changes the scenario
// language.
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

}  // namespace

// Goes through the whole text even after an error, so that one run reports every bad line, but
// returns a script only when there was none.
std::optional<Script> parse_script(const std::string& name, const std::string& text, std::ostream& errors) {
    Script script;
    script.name = name;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted as well, so the numbers in messages match the file.
        ++number;
        Step step;
        step.line = number;
        const std::string error = split_line(line, step.words, step.source);
        if (!error.empty()) {
            errors << name << ':' << number << ": " << error << '\n';
            ok = false;
            continue;
        }
        if (step.words.empty()) continue;
        std::string verb_error;
        // Only the check matters here; the row is looked up again when the step runs. The dialog
        // rule is left to run_step.
        if (verb_of(step, verb_error) == nullptr) {
            errors << name << ':' << number << ": " << verb_error << '\n';
            ok = false;
            continue;
        }
        script.steps.push_back(std::move(step));
    }
    if (!ok) return std::nullopt;
    return script;
}

RunResult Runner::run() {
    const std::filesystem::path library = options_.library_path.empty()
                                              ? std::filesystem::current_path() / "libgathra.so.1"
                                              : std::filesystem::path(options_.library_path);
    std::error_code ignored;
    // An error is ignored here; if the directory cannot be made, the steps that use files in it
    // will show that.
    std::filesystem::create_directories(std::filesystem::absolute(library).parent_path(), ignored);
    // Must come before the old metafile is removed, because metafile_path() derives its place from
    // this path.
    desktop_.set_library_path(std::filesystem::absolute(library).string());
    if (options_.shared_flags) desktop_.use_flags(SharedFlags::of_this_process());
    // Every scenario starts without a metafile file left from an earlier run.
    std::filesystem::remove(metafile_path(), ignored);
    // From here on SHOWCCDIALOG works on the simulated desktop. The earlier platform is put back
    // after the last step, since desktop_ is a member and goes away with this Runner.
    pm::Platform* previous = install_platform(&desktop_);
    while (next_ < script_.steps.size()) run_step(script_.steps[next_++]);
    install_platform(previous);
    return result_;
}

// Runs one step, or reports why it cannot run now. It may be entered again from within itself: a
// call step stays active while the dialog's steps run through run_next_step.
void Runner::run_step(const Step& s) {
    if (options_.verbose) out_ << script_.name << ':' << s.line << ": " << s.source << '\n';
    std::string error;
    // Cannot be null for a script that parse_script returned, because the same lookup succeeded
    // there.
    const Verb* v = verb_of(s, error);
    const bool open = desktop_.open_dialog() != 0;
    // The step is skipped and counted as a failure. This lets the handlers marked inside_dialog
    // use the open dialog's window without testing it for null.
    if (v->where == Where::inside_dialog && !open) return fail(s, "no dialog is open");
    if (v->where == Where::outside_dialog && open) return fail(s, "the dialog is still open");
    (this->*v->run)(s);
}

// Called by the modal loop through the driver; false tells the loop that the script has no more
// steps.
bool Runner::run_next_step() {
    if (next_ >= script_.steps.size()) return false;
    // The cursor moves on before the step runs, so a step that starts nested steps does not meet
    // itself again.
    run_step(script_.steps[next_++]);
    return true;
}

// Does not stop the script: the steps after a failed one still run, possibly on a desktop that
// lacks what the failed step should have set up.
void Runner::fail(const Step& s, const std::string& message) {
    out_ << script_.name << ':' << s.line << ": " << message << '\n';
    ++result_.failures;
}

// Counts an expectation as met or not met. Both texts describe the state in the scenario's own
// terms, and got is used only on failure.
void Runner::check(const Step& s, bool ok, const std::string& expected, const std::string& got) {
    if (ok) {
        ++result_.checks;
        if (options_.verbose) out_ << "  ok: " << expected << '\n';
    } else {
        fail(s, "expected " + expected + ", got " + got);
    }
}

// Reads a bare word as an unsigned 32-bit number, in decimal, 0x hexadecimal or 0-prefixed octal,
// so 0x1F gives 31. Reports the failure itself, so callers only return.
bool Runner::number(const Step& s, std::size_t word, std::uint32_t& value) {
    const std::string& text = s.words[word].text;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // An empty text needs its own test, as strtoull would leave end at the terminating zero.
    // Overflow needs none: strtoull then gives its largest value, which is above the 32-bit limit.
    // The minus sign is refused because strtoull would wrap the number around.
    if (text.empty() || s.words[word].quoted || *end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') {
        fail(s, "\"" + text + "\" is not a number");
        return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Turns a name into a handle, reporting the failure itself. The word dialog stands for whichever
// dialog is open now, so it is asked for on each use and not kept in windows_.
bool Runner::window_named(const Step& s, std::size_t word, HWND& hwnd) {
    const std::string& name = s.words[word].text;
    if (name == "dialog") {
        hwnd = desktop_.open_dialog();
        if (hwnd == 0) fail(s, "no dialog is open");
        return hwnd != 0;
    }
    auto it = windows_.find(name);
    // A known name is not enough: its window may have been destroyed since.
    if (it == windows_.end() || desktop_.window(it->second) == nullptr) {
        fail(s, "no window named \"" + name + "\"");
        return false;
    }
    hwnd = it->second;
    return true;
}

// The reverse of window_named, for messages. A window that no name leads to is shown by its
// handle.
std::string Runner::name_of(HWND hwnd) const {
    if (hwnd == 0) return "none";
    if (hwnd == desktop_.open_dialog()) return "dialog";
    for (const auto& [name, h] : windows_)
        if (h == hwnd) return name;
    return "window " + std::to_string(hwnd);
}

// Worked out anew on each use, so it follows library and metafile-dir steps. While a directory is
// set, moving the library does not move the metafile.
std::filesystem::path Runner::metafile_path() const {
    return metafile_dir_ ? metafile_path_in(*metafile_dir_) : metafile_path_for(desktop_.library_path());
}

// The text shown when expect received fails. It adds whether each message was posted or sent,
// which the comparison itself does not look at.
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

// Finds a control of the open dialog by its number. A null result has already been reported, so
// callers just return; only steps marked inside_dialog may use it.
const SimWindow* Runner::dialog_control(const Step& s, std::size_t word) {
    std::uint32_t id = 0;
    if (!number(s, word, id)) return nullptr;
    const SimWindow* c = desktop_.window(desktop_.WinWindowFromID(desktop_.open_dialog(), id));
    if (c == nullptr) fail(s, "the dialog has no control " + std::to_string(id));
    return c;
}

// ---- Steps ----

void Runner::desktop(const Step& s) {
    std::uint32_t w = 0, h = 0;
    if (number(s, 1, w) && number(s, 2, h)) desktop_.resize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
}

// The bare words loadable and unloadable switch whether the module can be loaded; in quotes, or as
// any other word, the text is a path.
void Runner::library(const Step& s) {
    const Token& t = s.words[1];
    if (!t.quoted && t.text == "unloadable") return desktop_.set_module_loadable(false);
    if (!t.quoted && t.text == "loadable") return desktop_.set_module_loadable(true);
    // Made absolute so that parent_path() has a directory even for a bare file name.
    const std::filesystem::path path = std::filesystem::absolute(t.text);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    desktop_.set_library_path(path.string());
}

void Runner::window(const Step& s) {
    const std::string& name = s.words[1].text;
    if (name == "dialog") return fail(s, "\"dialog\" names the open dialog");
    // After the verb, name and title come groups of three words. With one menu item there are 6
    // words and (6 - 3) % 3 is 0; with an item but no state there are 5, and the remainder 2 is
    // refused before a window is created.
    if ((s.words.size() - 3) % 3 != 0) return fail(s, "menu items go as: menu ITEM enabled|disabled");
    const HWND hwnd = desktop_.create_window(s.words[2].text);
    // Using a name again points it to the new window; nothing here closes the earlier one, which
    // name_of then shows by its handle. The entry is made before the menu items are read, so a bad
    // item leaves a window with the items set so far.
    windows_[name] = hwnd;
    for (std::size_t i = 3; i < s.words.size(); i += 3) {
        std::uint32_t item = 0;
        if (s.words[i].text != "menu") return fail(s, "expected \"menu\", found \"" + s.words[i].text + "\"");
        if (!number(s, i + 1, item)) return;
        const std::string& state = s.words[i + 2].text;
        if (state != "enabled" && state != "disabled") return fail(s, "a menu item is enabled or disabled");
        desktop_.set_menu_item(hwnd, static_cast<std::uint16_t>(item), state == "disabled");
    }
}

void Runner::menu(const Step& s) {
    HWND hwnd = 0;
    std::uint32_t item = 0;
    if (!window_named(s, 1, hwnd) || !number(s, 2, item)) return;
    const std::string& state = s.words[3].text;
    if (state != "enabled" && state != "disabled") return fail(s, "a menu item is enabled or disabled");
    desktop_.set_menu_item(hwnd, static_cast<std::uint16_t>(item), state == "disabled");
}

// Ties clipboard content to a command of a window. Words after the command go in pairs: format may
// be repeated and adds up, while a later metafile replaces an earlier one.
void Runner::copies(const Step& s) {
    HWND hwnd = 0;
    std::uint32_t command = 0;
    if (!window_named(s, 1, hwnd) || !number(s, 2, command)) return;
    SimClipboardContent content;
    for (std::size_t i = 3; i < s.words.size(); i += 2) {
        if (i + 1 >= s.words.size()) return fail(s, "\"" + s.words[i].text + "\" needs a text");
        if (s.words[i].text == "metafile")
            content.metafile = bytes_of(s.words[i + 1].text);
        else if (s.words[i].text == "format")
            content.formats.push_back(s.words[i + 1].text);
        else
            return fail(s, "expected metafile or format, found \"" + s.words[i].text + "\"");
    }
    // Reached only when all pairs were good, so a faulty step ties nothing to the command.
    desktop_.on_command(hwnd, static_cast<std::uint16_t>(command), std::move(content));
}

void Runner::close_window(const Step& s) {
    HWND hwnd = 0;
    if (!window_named(s, 1, hwnd)) return;
    // The name dialog resolves here as well, so it has to be refused: the dialog must end through
    // its own close step and not lose its window directly.
    if (hwnd == desktop_.open_dialog()) return fail(s, "the dialog closes with close");
    desktop_.destroy_window(hwnd);
    // The name is forgotten with the window, so later uses of it fail and the name can be given
    // again.
    windows_.erase(s.words[1].text);
}

void Runner::activate(const Step& s) {
    HWND hwnd = 0;
    if (window_named(s, 1, hwnd)) desktop_.activate(hwnd);
}

void Runner::clipboard(const Step& s) {
    const std::string& what = s.words[1].text;
    // The table allows two or three words, so each form must also check whether a text is there.
    // Anything that fits none of them, such as busy with a text, ends at the message below.
    const bool has_text = s.words.size() == 3;
    if (what == "clear" && !has_text) return desktop_.clear_clipboard();
    if (what == "busy" && !has_text) return desktop_.set_clipboard_busy(true);
    if (what == "free" && !has_text) return desktop_.set_clipboard_busy(false);
    if (what == "metafile" && has_text) return desktop_.put_clipboard_metafile(bytes_of(s.words[2].text));
    if (what == "format" && has_text) return desktop_.put_clipboard_format(s.words[2].text);
    fail(s, "clipboard takes clear, busy, free, metafile \"BYTES\" or format \"NAME\"");
}

void Runner::bitmap(const Step& s) {
    std::uint32_t id = 0;
    if (!number(s, 1, id)) return;
    const std::string& state = s.words[2].text;
    if (state != "missing" && state != "present") return fail(s, "a bitmap is missing or present");
    desktop_.set_bitmap_missing(id, state == "missing");
}

void Runner::old_metafile(const Step& s) {
    // Written where the metafile lies at this moment, so library and metafile-dir steps have to
    // come first. What the file held before is replaced.
    std::ofstream out(metafile_path(), std::ios::binary | std::ios::trunc);
    out << s.words[1].text;
    if (!out) fail(s, "cannot write " + metafile_path().string());
}

void Runner::metafile_dir(const Step& s) {
    const Token& t = s.words[1];
    // In quotes, default is the name of a directory.
    if (!t.quoted && t.text == "default")
        metafile_dir_.reset();
    else
        metafile_dir_ = t.text;
    // The variable and metafile_dir_ must change together: the one is what the simulated
    // environment holds, the other is where the expectations look for the file.
    desktop_.set_environment(metafile_directory_variable, metafile_dir_);
}

// Runs SHOWCCDIALOG, and with it those following steps that are played while the dialog is open.
// With call, expect visible, click and expect result, the cursor is past the call when the dialog
// opens; if the click ends the dialog, the call returns and run() goes on with expect result.
void Runner::call(const Step& s) {
    std::uint32_t mode = 0, value = 0;
    // Without a fourth word the caller value stays 0.
    if (!number(s, 1, mode) || (s.words.size() > 3 && !number(s, 3, value))) return;
    // The marks are set before the call, so what it logs counts as new and what earlier steps
    // logged does not.
    file_log_start_ = desktop_.file_events().size();
    alarms_start_ = desktop_.alarms().size();
    messages_start_ = desktop_.message_boxes().size();
    last_dialog_ = 0;
    // While the dialog is open, the modal loop runs the following steps, one
    // per turn, until the dialog ends or the script does.
    desktop_.set_driver([this](SimDesktop& d) {
        last_dialog_ = d.open_dialog();
        return run_next_step();
    });
    last_result_ = SHOWCCDIALOG(mode, s.words[2].text.c_str(), value);
    // The driver holds a pointer to this Runner and moves its cursor, so it is in place only for
    // the length of the call.
    desktop_.set_driver(nullptr);
    if (options_.verbose) out_ << "  SHOWCCDIALOG returned " << *last_result_ << '\n';
}

void Runner::advance(const Step& s) {
    std::uint32_t ms = 0;
    if (number(s, 1, ms)) desktop_.advance(ms);
}

// A quoted word is a button's text and a bare one its number.
void Runner::click(const Step& s) {
    const Token& t = s.words[1];
    std::uint32_t id = 0;
    if (t.quoted) {
        const SimWindow* dialog = desktop_.window(desktop_.open_dialog());
        // Only direct children of the dialog that are buttons are looked at, and the text must
        // match in full. When two buttons have the same text, the first one is taken.
        const auto it = std::find_if(dialog->children.begin(), dialog->children.end(), [&](HWND c) {
            const SimWindow* w = desktop_.window(c);
            return w->kind == SimWindowKind::button && w->text == t.text;
        });
        if (it == dialog->children.end()) return fail(s, "the dialog has no button " + quoted(t.text));
        id = desktop_.window(*it)->id;
    } else if (!number(s, 1, id)) {
        return;
    }
    if (!desktop_.click(id)) fail(s, "the dialog has no button " + std::to_string(id));
}

void Runner::key(const Step& s) {
    struct Key {
        const char* name;
        std::uint16_t virtual_key;
    };
    static constexpr Key keys[] = {{"Escape", VK_ESC}, {"Tab", VK_TAB}, {"Space", VK_SPACE}};
    // What press_key returns is dropped on purpose: a key is pressed without a claim about its
    // effect, which later expectations can check.
    for (const Key& k : keys)
        if (s.words[1].text == k.name) return static_cast<void>(desktop_.press_key(k.virtual_key));
    fail(s, "a key is Escape, Tab or Space");
}

void Runner::close(const Step&) { desktop_.close_dialog(); }

// Prints the state of the desktop for whoever writes a scenario. It prints without --verbose too,
// and counts neither as met nor as failed.
void Runner::show(const Step& s) {
    out_ << script_.name << ':' << s.line << ": desktop " << desktop_.width() << " x " << desktop_.height() << ", time "
         << desktop_.now() << " ms\n";
    for (HWND hwnd : desktop_.window_order()) {
        const SimWindow& w = *desktop_.window(hwnd);
        out_ << "  " << name_of(hwnd) << ' ' << quoted(w.text) << (w.visible ? " visible" : " hidden") << " at " << w.x
             << ' ' << w.y << " size " << w.cx << ' ' << w.cy
             << (desktop_.WinQueryActiveWindow(HWND_DESKTOP) == hwnd ? " active" : "") << '\n';
    }
    const std::optional<std::string> file = read_whole_file(metafile_path());
    out_ << "  " << metafile_path().string() << ": " << (file ? quoted(*file) : std::string("absent")) << '\n';
}

void Runner::expect(const Step& s) {
    std::string error;
    const Verb* v = verb_of(s, error);
    (this->*v->run)(s);
}

// ---- Expectations ----

void Runner::expect_result(const Step& s) {
    std::uint32_t want = 0;
    if (!number(s, 2, want)) return;
    // Without this, reading last_result_ below would use an empty optional.
    if (!last_result_) return fail(s, "no call has returned yet");
    check(s, *last_result_ == want, "result " + std::to_string(want), std::to_string(*last_result_));
}

void Runner::expect_visible(const Step& s) {
    // Serves both visible and hidden; the word used in the step decides which state is wanted.
    const bool want = s.words[1].text == "visible";
    const bool got = desktop_.WinIsWindowVisible(desktop_.open_dialog()) != FALSE;
    check(s, got == want, want ? "the dialog visible" : "the dialog hidden", got ? "visible" : "hidden");
}

// Numbers cannot carry a minus sign, so a negative coordinate is written as its 32-bit pattern:
// 0xFFFFFFFF is compared as -1.
void Runner::expect_position(const Step& s) {
    std::uint32_t x = 0, y = 0;
    if (!number(s, 2, x) || !number(s, 3, y)) return;
    const SimWindow& d = *desktop_.window(desktop_.open_dialog());
    check(s, d.x == static_cast<std::int32_t>(x) && d.y == static_cast<std::int32_t>(y),
          "position " + std::to_string(x) + " " + std::to_string(y), std::to_string(d.x) + " " + std::to_string(d.y));
}

void Runner::expect_size(const Step& s) {
    std::uint32_t cx = 0, cy = 0;
    if (!number(s, 2, cx) || !number(s, 3, cy)) return;
    const SimWindow& d = *desktop_.window(desktop_.open_dialog());
    check(s, d.cx == static_cast<std::int32_t>(cx) && d.cy == static_cast<std::int32_t>(cy),
          "size " + std::to_string(cx) + " " + std::to_string(cy), std::to_string(d.cx) + " " + std::to_string(d.cy));
}

void Runner::expect_top(const Step& s) {
    // The desktop lists its windows from the top down, so the first is the topmost; 0 stands for
    // an empty desktop.
    const HWND top = desktop_.window_order().empty() ? 0 : desktop_.window_order().front();
    check(s, top == desktop_.open_dialog(), "the dialog on top", name_of(top) + " on top");
}

// Checks the relative order of the named windows, top first; others may lie between them. With A,
// X, B on the desktop, expecting A B finds positions 0 and 2 and passes, while B A finds 2 and
// then 0 and fails.
void Runner::expect_order(const Step& s) {
    const std::vector<HWND> order = desktop_.window_order();
    std::string got;
    std::ptrdiff_t last = -1;
    bool ok = true;
    for (std::size_t i = 2; i < s.words.size(); ++i) {
        HWND hwnd = 0;
        if (!window_named(s, i, hwnd)) return;
        const std::ptrdiff_t at = std::find(order.begin(), order.end(), hwnd) - order.begin();
        // Strictly greater, so naming the same window twice fails.
        ok = ok && at > last;
        last = at;
    }
    // Lists all windows, not just the named ones, so that a failure shows what lies between them.
    for (HWND hwnd : order) got += (got.empty() ? "" : " ") + name_of(hwnd);
    std::string want;
    for (std::size_t i = 2; i < s.words.size(); ++i) want += (want.empty() ? "" : " ") + s.words[i].text;
    check(s, ok, "the order " + want, got);
}

void Runner::expect_active(const Step& s) {
    const HWND active = desktop_.WinQueryActiveWindow(HWND_DESKTOP);
    HWND want = 0;
    // For none the handle stays 0, which is what is compared when no window is active.
    if (s.words[2].text != "none" && !window_named(s, 2, want)) return;
    check(s, active == want, s.words[2].text + " active", name_of(active) + " active");
}

void Runner::expect_text(const Step& s) {
    if (const SimWindow* c = dialog_control(s, 2))
        check(s, c->text == s.words[3].text, "text " + quoted(s.words[3].text), quoted(c->text));
}

void Runner::expect_checked(const Step& s) {
    const bool want = s.words[1].text == "checked";
    if (const SimWindow* c = dialog_control(s, 2))
        check(s, (c->check != 0) == want, s.words[2].text + (want ? " checked" : " unchecked"),
              c->check != 0 ? "checked" : "unchecked");
}

void Runner::expect_focus(const Step& s) {
    const SimWindow* focused = desktop_.window(desktop_.focus());
    // No window for the focus handle means that nothing has the focus. The number is kept as text
    // so that one comparison below covers both cases.
    const std::string got = focused == nullptr ? "none" : std::to_string(focused->id);
    if (!s.words[2].quoted && s.words[2].text == "none") return check(s, focused == nullptr, "no focus", got);
    std::uint32_t id = 0;
    if (number(s, 2, id)) check(s, got == std::to_string(id), "the focus on " + std::to_string(id), got);
}

void Runner::expect_bitmap(const Step& s) {
    const SimWindow* c = dialog_control(s, 2);
    if (c == nullptr) return;
    const LoadedBitmap* b = desktop_.bitmap(c->bitmap);
    // Resource, width and height are joined into one text, for instance 7 32 32. A missing bitmap
    // gives none, which cannot equal three numbers, so expecting a bitmap where there is none
    // fails with a clear message.
    const std::string got = b == nullptr ? "none"
                                         : std::to_string(b->resource_id) + " " + std::to_string(b->image.width) + " " +
                                               std::to_string(b->image.height);
    if (s.words.size() == 4) {
        if (s.words[3].text != "none") return fail(s, "expect bitmap ID RESOURCE WIDTH HEIGHT, or ID none");
        return check(s, b == nullptr, "no bitmap", got);
    }
    std::uint32_t id = 0, w = 0, h = 0;
    if (s.words.size() != 6 || !number(s, 3, id) || !number(s, 4, w) || !number(s, 5, h)) return;
    const std::string want = std::to_string(id) + " " + std::to_string(w) + " " + std::to_string(h);
    check(s, got == want, "bitmap " + want, got);
}

void Runner::expect_metafile(const Step& s) {
    const std::optional<std::string> file = read_whole_file(metafile_path());
    const std::string got = file ? quoted(*file) : "absent";
    // Only the bare word asks for no file; in quotes, absent is the expected content.
    if (!s.words[2].quoted && s.words[2].text == "absent")
        return check(s, !file, "no " + metafile_path().string(), got);
    // An optional without a value does not equal any string, so a missing file fails here even
    // when the expected content is empty.
    check(s, file == s.words[2].text, metafile_path().string() + " holding " + quoted(s.words[2].text), got);
}

// The messages must match in full, in number and order. No mark of the latest call is applied,
// unlike for alarms and message boxes: the whole list that the desktop holds for the window is
// compared.
void Runner::expect_received(const Step& s) {
    HWND hwnd = 0;
    if (!window_named(s, 2, hwnd)) return;
    // The expected list, in the same words as the description.
    std::vector<std::string> want;
    for (std::size_t i = 3; i < s.words.size(); ++i) {
        const std::string& w = s.words[i].text;
        // Leaves the expected list empty. Next to other words, nothing is refused by the message
        // below.
        if (w == "nothing" && s.words.size() == 4) break;
        if (w == "terminate") {
            want.push_back("terminate");
        } else if ((w == "command" || w == "message") && i + 1 < s.words.size()) {
            std::uint32_t n = 0;
            // Steps over the number as well, so the loop goes on with the next kind.
            if (!number(s, ++i, n)) return;
            want.push_back(w + " " + std::to_string(n));
        } else {
            return fail(s, "expected nothing, terminate, command N or message N, found \"" + w + "\"");
        }
    }
    std::vector<std::string> got;
    for (const SimMessage& m : desktop_.received(hwnd)) {
        // For WM_COMMAND the low half of the first parameter is the command's number, the same
        // number that copies steps use.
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
    std::uint32_t want = 0;
    if (!number(s, 2, want)) return;
    // With 3 alarms logged before the call and 4 now, the result is 1.
    const std::size_t got = desktop_.alarms().size() - alarms_start_;
    check(s, got == want, std::to_string(want) + " alarm(s) since the call", std::to_string(got));
}

// One message box since the latest call that contains the text anywhere is enough; the texts of
// all of them are shown on failure.
void Runner::expect_message(const Step& s) {
    const Token& want = s.words[2];
    const auto& boxes = desktop_.message_boxes();
    std::string got;
    bool found = false;
    for (std::size_t i = messages_start_; i < boxes.size(); ++i) {
        got += (got.empty() ? "" : ", ") + quoted(boxes[i].text);
        found = found || boxes[i].text.find(want.text) != std::string::npos;
    }
    if (got.empty()) got = "none";
    // Only the bare word asks for no box at all; in quotes, none is searched for like any other
    // text.
    if (!want.quoted && want.text == "none") return check(s, boxes.size() == messages_start_, "no message", got);
    check(s, found, "a message with " + quoted(want.text), got);
}

// Both sides become one line of words, so the events since the latest call must match exactly and
// in order: saved deleted does not match deleted saved, nor saved alone.
void Runner::expect_file_log(const Step& s) {
    std::string want, got;
    for (std::size_t i = 2; i < s.words.size(); ++i) {
        if (s.words[i].text == "nothing" && s.words.size() == 3) break;
        want += (want.empty() ? "" : " ") + s.words[i].text;
    }
    const auto& events = desktop_.file_events();
    for (std::size_t i = file_log_start_; i < events.size(); ++i)
        got += (got.empty() ? "" : " ") + std::string(event_name(events[i].kind));
    check(s, got == want, "file log " + (want.empty() ? std::string("nothing") : want),
          got.empty() ? std::string("nothing") : got);
}

// Builds a new Runner, and so a new desktop, for each call. The script and options need to live
// only until it returns.
RunResult run_script(const Script& script, const RunOptions& options, std::ostream& out) {
    Runner runner(script, options, out);
    return runner.run();
}

}  // namespace gathra::scenario
