// Line editing for the interactive session, with readline: history kept
// across sessions in a file, Ctrl-C abandoning the line being typed, and Tab
// completing @function names and the session's commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalven_command {

class LineEditor {
public:
    // `functions` are the names Tab completes after "@" ("@PMT(", "@PI"),
    // `commands` those it completes at the start of a line (":help").
    LineEditor(std::string prompt, std::vector<std::string> functions, std::vector<std::string> commands);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Keeps the history in `path` (created with mode 0600, its folders
    // too). False, with the reason, when it cannot be used: it is not a
    // regular file (a directory, a FIFO), cannot be opened for reading and
    // writing, or is a symbolic link, which is never followed. The file is
    // opened once and every line goes through that descriptor, so no later
    // change of the name makes the session write elsewhere.
    bool keep_history(const std::string& path, std::string& problem);

    // The next line typed, without its newline; nothing at the end of input
    // (Ctrl-D on an empty line). Ctrl-C abandons the line being typed and
    // asks for another.
    std::optional<std::string> read();

    // Adds a line to the history (and its file), unless it repeats the last.
    // A file that can no longer be written is reported once and left.
    void remember(const std::string& line);

    const std::string& prompt() const { return prompt_; }

private:
    void stop_history(int error);
    void truncate_history();

    std::string prompt_;
    std::string history_path_;
    int history_fd_ = -1;  // the history file, open while it is kept
};

// Where the history is kept: $XDG_STATE_HOME/kalven/history, by default
// ~/.local/state/kalven/history; empty when neither is known.
std::string history_path();

}  // namespace kalven_command
