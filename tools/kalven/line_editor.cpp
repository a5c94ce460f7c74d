/*
 * Runs the interactive prompt on readline's callback interface. read() installs on_line, waits in
 * select() and hands input to readline until on_line sets line_done; Tab goes through complete to
 * next_candidate. The typed line and the completion lists are globals, so two editors at once
 * would overwrite each other's. Lines reach the history file only after keep_history has
 * succeeded, and the destructor trims that file to the entry limit.
 */
#include "line_editor.h"

#include <fcntl.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kalven_command {
namespace {

constexpr int history_entries = 1000;
// Where a word for completion ends: operators, separators and blanks; "@"
// and ":" belong to the word.
constexpr const char* word_breaks = " \t+-*/^=<>&,;()#\"";

// readline calls back into plain functions: the one editor's state.
std::vector<std::string> completion_functions;
std::vector<std::string> completion_commands;
std::optional<std::string> typed_line;
bool line_done = false;

// The handler only sets this flag, because readline's functions must not be called from a signal
// handler; read() does the work once select() has returned.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

// readline hands over a malloc'ed line, which the callback must free, or null at the end of input.
void on_line(char* line) {
    if (line != nullptr) {
        typed_line = std::string(line);
        std::free(line);
    } else {
        typed_line.reset();
    }
    line_done = true;
    // No new prompt until the session asks for the next line.
    rl_callback_handler_remove();
}

const std::vector<std::string>* candidates = nullptr;

// readline calls this with state 0 for a word's first match and again until it returns null, so
// next keeps the place in between. It frees each match itself, hence the strdup. Case is ignored:
// "@p" finds both "@PMT(" and "@PI".
char* next_candidate(const char* text, int state) {
    static std::size_t next;
    if (state == 0) next = 0;
    const std::size_t length = std::strlen(text);
    while (next < candidates->size()) {
        const std::string& name = (*candidates)[next++];
        if (strncasecmp(name.c_str(), text, length) == 0) return strdup(name.c_str());
    }
    return nullptr;
}

char** complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1;  // never file names
    if (text[0] == '@') {
        candidates = &completion_functions;
        rl_completion_append_character = '\0';  // "@PMT(" is followed by its arguments
    } else if (text[0] == ':' && start == 0) {
        candidates = &completion_commands;
        rl_completion_append_character = ' ';
    } else {
        // As rl_attempted_completion_over is set, null means that Tab offers nothing for this
        // word.
        return nullptr;
    }
    return rl_completion_matches(text, next_candidate);
}

// Makes the folders of a path, each for the user only.
bool make_folders(const std::string& path) {
    // The search starts at 1 to pass over the root's slash. For /a/b/history it makes /a and then
    // /a/b; what follows the last slash is the file and is left to the caller.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

std::string history_path() {
    // The XDG rule: a relative $XDG_STATE_HOME is ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        return std::string(state) + "/kalven/history";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/state/kalven/history";
    }
    return {};
}

LineEditor::LineEditor(std::string prompt, std::vector<std::string> functions, std::vector<std::string> commands)
    : prompt_(std::move(prompt)) {
    completion_functions = std::move(functions);
    completion_commands = std::move(commands);
    rl_readline_name = "kalven";
    rl_catch_signals = 0;  // Ctrl-C is the session's: see read()
    rl_attempted_completion_function = complete;
    rl_completer_word_break_characters = const_cast<char*>(word_breaks);
    rl_variable_bind("completion-ignore-case", "on");
    stifle_history(history_entries);
}

LineEditor::~LineEditor() {
    if (!history_path_.empty()) history_truncate_file(history_path_.c_str(), history_entries);
}

bool LineEditor::keep_history(const std::string& path, std::string& problem) {
    if (path.empty()) {
        problem = "neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    // Opening the file creates it with its mode and shows that it can be written. The descriptor
    // is not used further, as readline's history functions take the path. If a folder fails, errno
    // from mkdir supplies the reason.
    const int fd = make_folders(path) ? open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    history_path_ = path;
    read_history(path.c_str());
    return true;
}

void LineEditor::remember(const std::string& line) {
    // history_get counts from history_base, which moves up as the full list drops old entries, so
    // the last entry is not simply number history_length.
    const HIST_ENTRY* last = history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (last != nullptr && line == last->line) return;
    add_history(line.c_str());
    // Appending at once keeps the line even if the session ends without running the destructor.
    if (!history_path_.empty()) append_history(1, history_path_.c_str());
}

std::optional<std::string> LineEditor::read() {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: select() returns at Ctrl-C
    sigaction(SIGINT, &action, &previous);

    interrupted = 0;
    line_done = false;
    typed_line.reset();
    rl_callback_handler_install(prompt_.c_str(), on_line);
    while (!line_done) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fileno(rl_instream), &ready);
        const int n = select(fileno(rl_instream) + 1, &ready, nullptr, nullptr, nullptr);
        // Tested before n, because Ctrl-C makes select() fail with EINTR.
        if (interrupted) {
            // Abandon what was typed: a new line and a fresh prompt.
            interrupted = 0;
            rl_free_line_state();
            // Ends a search or other multi-key command that was in progress, which would otherwise
            // take the next key.
            rl_callback_sigcleanup();
            rl_replace_line("", 0);
            std::fputs("^C", rl_outstream);
            rl_crlf();
            rl_callback_handler_remove();
            rl_callback_handler_install(prompt_.c_str(), on_line);
            continue;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // typed_line is still empty here, so the caller sees a failed select() as the end of
            // input.
            rl_callback_handler_remove();
            break;
        }
        rl_callback_read_char();
    }
    // on_interrupt is in force only while a line is being typed; afterwards Ctrl-C has its earlier
    // effect again.
    sigaction(SIGINT, &previous, nullptr);
    return typed_line;
}

}  // namespace kalven_command
