#include "resources/collation_tables.h"

#include <array>

namespace kalven {
namespace {

using Resource = std::array<std::uint8_t, collation_resource_size>;

// A run of bytes and the weights they take: `first_weight` for the first
// byte, rising by one per byte when `rising`, else the same for all.
struct WeightRun {
    std::uint8_t first;
    std::uint8_t last;
    std::int16_t first_weight;
    bool rising;
};

// The replacement records, each two bytes, a zero byte and a fourth byte
// that the comparison does not read, with the bytes that use them.
struct Replacement {
    char text[3];
    std::uint8_t fourth;
    std::uint8_t used_by[2];  // 0 for no second byte
};

constexpr Replacement replacements[] = {
    {"Ae", 1, {0xC4, 0}},    {"ae", 1, {0xE4, 0}}, {"OE", 2, {0xD7, 0}}, {"Oe", 2, {0xD6, 0}},
    {"oe", 2, {0xF6, 0xF7}}, {"ss", 3, {0xDF, 0}}, {"Ue", 4, {0xDC, 0}}, {"ue", 4, {0xFC, 0}},
};
static_assert(sizeof replacements / sizeof replacements[0] * 4 == 32, "the replacement area is 32 bytes");

// "NumbersLast": case is ignored, accented capitals weigh as their letters,
// digits come after the letters, space and comma weigh alike.
constexpr WeightRun numbers_last_runs[] = {
    {0x01, 0x1F, 211, false}, {0x20, 0x20, 1, false},   {0x21, 0x2B, 142, true},  {0x2C, 0x2C, 1, false},
    {0x2D, 0x2F, 154, true},  {0x30, 0x39, 132, true},  {0x3A, 0x40, 157, true},  {0x41, 0x4E, 2, true},
    {0x4F, 0x5A, 116, true},  {0x5B, 0x60, 164, true},  {0x61, 0x6E, 2, true},    {0x6F, 0x7A, 116, true},
    {0x7B, 0x7E, 170, true},  {0x7F, 0x7F, 211, false}, {0x80, 0x84, 174, true},  {0x85, 0x8F, 212, false},
    {0x90, 0x94, 174, true},  {0x95, 0x95, 10, false},  {0x96, 0x98, 179, true},  {0x99, 0x99, 210, false},
    {0x9A, 0x9A, 1, false},   {0x9B, 0x9B, 182, false}, {0x9C, 0x9F, 212, false}, {0xA0, 0xA0, 183, false},
    {0xA1, 0xA1, 142, false}, {0xA2, 0xB1, 184, true},  {0xB2, 0xB3, 134, true},  {0xB4, 0xB8, 200, true},
    {0xB9, 0xB9, 133, false}, {0xBA, 0xBE, 205, true},  {0xBF, 0xBF, 162, false}, {0xC0, 0xC3, 2, false},
    {0xC5, 0xC5, 130, false}, {0xC6, 0xC6, 128, false}, {0xC7, 0xC7, 4, false},   {0xC8, 0xCB, 6, false},
    {0xCC, 0xCF, 10, false},  {0xD0, 0xD0, 5, false},   {0xD1, 0xD2, 115, true},  {0xD3, 0xD5, 116, false},
    {0xD8, 0xD8, 129, false}, {0xD9, 0xDB, 122, false}, {0xDD, 0xDD, 126, false}, {0xDE, 0xDE, 131, false},
    {0xFF, 0xFF, 212, false},
};
// 0xE0..0xFE weigh as 0xC0..0xDE.
constexpr std::uint8_t lower_accented_first = 0xE0;
constexpr std::uint8_t lower_accented_last = 0xFE;
constexpr std::uint8_t lower_accented_distance = 0x20;

constexpr void put_entry(Resource& r, std::size_t byte, std::int16_t entry) {
    const auto bits = static_cast<std::uint16_t>(entry);
    r[collation_header_size + 2 * byte] = static_cast<std::uint8_t>(bits & 0xFF);
    r[collation_header_size + 2 * byte + 1] = static_cast<std::uint8_t>(bits >> 8);
}

constexpr std::int16_t get_entry(const Resource& r, std::size_t byte) {
    return static_cast<std::int16_t>(r[collation_header_size + 2 * byte] |
                                     (r[collation_header_size + 2 * byte + 1] << 8));
}

// The header has the form of an MS-DOS executable header: the signature,
// the bytes in the last 512-byte page, the page count and the header size in
// 16-byte paragraphs. The comparison never reads it.
constexpr void put_header(Resource& r) {
    r[0] = 'M';
    r[1] = 'Z';
    r[2] = collation_resource_size % 512;
    r[4] = (collation_resource_size + 511) / 512;
    r[8] = collation_header_size / 16;
}

// The end mark, the replacement area and the entries of the replaced bytes:
// the same in every table.
constexpr void put_common(Resource& r) {
    put_entry(r, 0, collation_end_mark);
    std::size_t offset = collation_replacement_area;
    for (const Replacement& rep : replacements) {
        r[collation_header_size + offset] = static_cast<std::uint8_t>(rep.text[0]);
        r[collation_header_size + offset + 1] = static_cast<std::uint8_t>(rep.text[1]);
        r[collation_header_size + offset + 2] = 0;
        r[collation_header_size + offset + 3] = rep.fourth;
        for (std::uint8_t byte : rep.used_by) {
            if (byte != 0) put_entry(r, byte, static_cast<std::int16_t>(offset));
        }
        offset += 4;
    }
}

constexpr bool has_replacement(std::size_t byte) {
    for (const Replacement& rep : replacements) {
        if (rep.used_by[0] == byte || rep.used_by[1] == byte) return true;
    }
    return false;
}

constexpr Resource make_numbers_last() {
    Resource r{};
    put_header(r);
    for (const WeightRun& run : numbers_last_runs) {
        for (int byte = run.first; byte <= run.last; ++byte) {
            const int weight = run.first_weight + (run.rising ? byte - run.first : 0);
            put_entry(r, static_cast<std::size_t>(byte), static_cast<std::int16_t>(-weight));
        }
    }
    for (int byte = lower_accented_first; byte <= lower_accented_last; ++byte) {
        put_entry(r, static_cast<std::size_t>(byte),
                  get_entry(r, static_cast<std::size_t>(byte - lower_accented_distance)));
    }
    put_common(r);
    return r;
}

// "NumbersFirst": digits (weights 132..141) move to 2..11 and the letters
// and accented letters (2..131) ten places up; the rest stays.
constexpr Resource make_numbers_first() {
    Resource r = make_numbers_last();
    for (std::size_t byte = 1; byte < 256; ++byte) {
        const std::int16_t entry = get_entry(r, byte);
        if (entry >= 0) continue;
        const int weight = -entry;
        if (weight >= 132 && weight <= 141)
            put_entry(r, byte, static_cast<std::int16_t>(-(weight - 130)));
        else if (weight >= 2 && weight <= 131)
            put_entry(r, byte, static_cast<std::int16_t>(-(weight + 10)));
    }
    return r;
}

// "ASCII": every byte weighs its own value, except the replaced bytes and
// 0xF4 and 0xF5, which weigh 245 and 246.
constexpr Resource make_ascii() {
    Resource r{};
    put_header(r);
    for (std::size_t byte = 1; byte < 256; ++byte)
        put_entry(r, byte, static_cast<std::int16_t>(-static_cast<int>(byte)));
    put_entry(r, 0xF4, -245);
    put_entry(r, 0xF5, -246);
    put_common(r);
    return r;
}

// Every byte has an entry, and no replacement byte is itself replaced, so a
// weight reader always finds a weight after at most one expansion.
constexpr bool well_formed(const Resource& r) {
    for (std::size_t byte = 1; byte < 256; ++byte) {
        const std::int16_t entry = get_entry(r, byte);
        if (entry == 0 || entry == collation_end_mark) return false;
        if (entry > 0 && !has_replacement(byte)) return false;
    }
    for (const Replacement& rep : replacements) {
        for (int i = 0; i < 2; ++i) {
            if (get_entry(r, static_cast<std::uint8_t>(rep.text[i])) >= 0) return false;
        }
    }
    return get_entry(r, 0) == collation_end_mark;
}

constexpr Resource numbers_last = make_numbers_last();
constexpr Resource numbers_first = make_numbers_first();
constexpr Resource ascii = make_ascii();
static_assert(well_formed(numbers_last) && well_formed(numbers_first) && well_formed(ascii));
static_assert(get_entry(numbers_last, 'A') == -2 && get_entry(numbers_last, 'a') == -2);
static_assert(get_entry(numbers_first, '0') == -2 && get_entry(numbers_first, 'A') == -12);

}  // namespace

std::span<const std::uint8_t> find_collation_resource(std::uint16_t type, std::uint16_t id) {
    if (type != collation_resource_type) return {};
    switch (id) {
        case collation_numbers_last:
            return numbers_last;
        case collation_numbers_first:
            return numbers_first;
        case collation_ascii:
            return ascii;
        default:
            return {};
    }
}

}  // namespace kalven
