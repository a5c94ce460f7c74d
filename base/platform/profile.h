// The system profile: an INI file in which a section is an application and
// a key holds one text. Names are case-sensitive.
//
// The profile is the file named by the environment variable KALVEN_PROFILE
// (set but empty: no profile), else $XDG_CONFIG_HOME/kalven/profile.ini, else
// ~/.config/kalven/profile.ini. Only a regular file of at most 1 MiB is read,
// whole and without blocking; a FIFO, a device or a directory is never read.
//
// What keeps the profile from being read is reported as one line on standard
// error, "kalven: " and the file (a missing file only when KALVEN_PROFILE
// names it), and then the profile holds no value. The values are the file's
// bytes, which the settings reader takes as UTF-8 where they are; a UTF-16
// text is read as UTF-8 (profile_utf16.h). A line that is not a setting, a
// section or a comment is ignored, so is a UTF-16 line holding half of a
// surrogate pair alone, and a line longer than the INI reader's limit is
// read as its beginning: every other line is kept, and the first such line
// is reported with its number.
//
// Each report is a message of the engine's (platform/message_box.h): an
// installed message handler receives it instead of standard error, as a
// warning with the caption "kalven" and the text after "kalven: ".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalven::platform {

class Profile {
public:
    // Reads the profile file once, reporting what it cannot use. A non-null
    // `path` names the file to read instead of the usual places; a missing
    // file is then reported too.
    static Profile read(const char* path = nullptr);
    // The same from a text already in memory; `name` stands for the file in
    // the reports.
    static Profile from_text(const std::string& name, const std::string& text);

    // Writes the value of `key` under `application` into buffer (at most
    // size - 1 characters and a terminator) and returns its length; returns 0
    // when the profile holds no value (no such key, or an empty value) and
    // then writes default_text instead. The first of repeated keys counts.
    std::uint16_t query_string(const char* application, const char* key, const char* default_text, char* buffer,
                               std::uint16_t size) const;

    // Reports, as one line naming the file and the line of the key, a value
    // that cannot be used: "kalven: FILE:LINE: PROBLEM".
    void report(const char* application, const char* key, const char* problem) const;

private:
    struct Entry {
        std::string application, key, value;
        int line;
    };
    const Entry* find(const char* application, const char* key) const;

    std::string name_;
    std::vector<Entry> entries_;
};

}  // namespace kalven::platform
