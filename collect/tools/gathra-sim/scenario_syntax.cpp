#include "scenario_syntax.h"

#include <cerrno>
#include <cstdlib>

namespace gathra::scenario {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string split_line(const std::string& line, std::vector<Token>& words, std::string& source) {
    std::size_t i = 0;
    std::size_t end_of_source = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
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
                            d = '\0';
                            break;
                        case '\\':
                        case '"':
                            d = e;
                            break;
                        case 'x': {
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

std::optional<std::int64_t> number_in(const Token& word, std::int64_t min, std::int64_t max) {
    const std::string& text = word.text;
    if (word.quoted || text.empty()) return std::nullopt;
    const bool negative = text[0] == '-';
    if (negative && min >= 0) return std::nullopt;
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return std::nullopt;
    const bool hexadecimal = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude =
        std::strtoull(digits.c_str() + (hexadecimal ? 2 : 0), &end, hexadecimal ? 16 : 10);
    if (hexadecimal && (digits[2] == '-' || digits[2] == '+' || digits[2] == ' ')) return std::nullopt;
    if (errno != 0 || *end != '\0' || magnitude > 0x7FFFFFFFFFFFFFFFull) return std::nullopt;
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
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

}  // namespace gathra::scenario
