/*
 * Builds the JSON text by appending to one std::string, without a JSON library. json_line writes
 * the fields in a fixed order and hands each text or number to the append functions below. The
 * line's text, the result and the hint go through UserText first, while the file name and the
 * reason go through valid_utf8. The append functions keep no state and add no commas, so field
 * names and separators are their caller's work.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kalven_command {
namespace {

const char* kind_name(const LineResult& result) {
    // The order of the tests matters: a blank line is named before its outcome is looked at, and
    // the kind is read only once the outcome is known to be no failure.
    if (result.blank) return "blank";
    if (!result.outcome.ok()) return "error";
    switch (result.outcome.kind) {
        case kalven::Kind::number:
            return "number";
        case kalven::Kind::string:
            return "string";
        case kalven::Kind::na:
            return "na";
        case kalven::Kind::empty:  // a sheet's empty cell: no formula has it
            return "empty";
        case kalven::Kind::err:
            break;
    }
    return "err";
}

void append_field(std::string& out, const char* name) {
    // The size decides the comma: the object starts as "{", of size 1, so its first field gets
    // none and later ones do. The name is written unescaped.
    out += out.size() > 1 ? ",\"" : "\"";
    out += name;
    out += "\":";
}

}  // namespace

const char* json_kind_name(int kind) {
    switch (kind) {
        case KALVEN_NUMBER:
            return "number";
        case KALVEN_STRING:
            return "string";
        case KALVEN_NA:
            return "na";
        default:
            return "err";
    }
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character below 0x20; as unsigned it is copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", u);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void append_json_number(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char digits[32];
    // to_chars ignores the locale main sets, so the decimal mark stays a point. The shortest form
    // of a double takes at most 24 characters, so 32 are enough.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

std::string json_line(const Origin& origin, std::string_view text, const LineResult& result, const UserText& user) {
    const Outcome& outcome = result.outcome;
    std::string out = "{";
    if (!origin.file.empty()) {
        append_field(out, "file");
        append_json_string(out, valid_utf8(origin.file));  // a file's name, as the system writes it
    }
    append_field(out, "line");
    out += std::to_string(origin.line);
    append_field(out, "formula");
    append_json_string(out, user.to_json(excerpt(text, user)));
    append_field(out, "code");
    out += std::to_string(outcome.code);
    append_field(out, "kind");
    append_json_string(out, kind_name(result));
    append_field(out, "value");
    // NA and ERR have no JSON value, so they give null here and show only in "kind" and "text".
    if (result.blank || !outcome.ok() || outcome.kind == kalven::Kind::na || outcome.kind == kalven::Kind::err) {
        out += "null";
    } else if (outcome.kind == kalven::Kind::number) {
        append_json_number(out, outcome.number);
    } else {
        append_json_string(out, user.to_json(result.text));
    }
    append_field(out, "text");
    append_json_string(out, user.to_json(result.text));
    if (!result.ok()) {
        append_field(out, "offset");
        out += outcome.offset ? std::to_string(*outcome.offset) : "null";
        append_field(out, "reason");
        append_json_string(out, valid_utf8(outcome.reason));  // the command's own text
        if (!result.hint.empty()) {
            append_field(out, "hint");
            append_json_string(out, user.to_json(result.hint));
        }
    }
    return out + '}';
}

}  // namespace kalven_command
