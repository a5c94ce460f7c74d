/*
 * Maps 16-bit ids to fixed texts: short words, error texts, operators and function names as a
 * formula spells them. The texts sit in one constexpr array ordered by id, so nothing is built at
 * run time and nothing needs freeing. find_string searches that array by halving, while
 * string_table hands out the same array whole. The search depends on the order of the ids, which
 * is checked when the file is compiled.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <array>

namespace kalven {
namespace {

// Function names take ids 1027 upwards, one per function code from 0x1F in
// code order; 1110 ("@APP(") belongs to code 0x72, whose entry is never
// loaded.
constexpr std::array<StringResource, 102> table{{
    {0, " "},
    {1, "SortOrder"},
    {2, "NumbersLast"},
    {3, "NumbersFirst"},
    {4, "ASCII"},
    {5, "ERR "},
    {6, "NA "},
    {7, "ERR"},
    {1024, "#AND#"},
    {1025, "#OR#"},
    {1026, "#NOT#"},
    {1027, "@NA"},
    {1028, "@ERR"},
    {1029, "@ABS("},
    {1030, "@INT("},
    {1031, "@SQRT("},
    {1032, "@LOG("},
    {1033, "@LN("},
    {1034, "@PI"},
    {1035, "@SIN("},
    {1036, "@COS("},
    {1037, "@TAN("},
    {1038, "@ATAN2("},
    {1039, "@ATAN("},
    {1040, "@ASIN("},
    {1041, "@ACOS("},
    {1042, "@EXP("},
    {1043, "@MOD("},
    {1044, "@CHOOSE("},
    {1045, "@ISNA("},
    {1046, "@ISERR("},
    {1047, "@FALSE"},
    {1048, "@TRUE"},
    {1049, "@RAND"},
    {1050, "@DATE("},
    {1051, "@NOW"},
    {1052, "@PMT("},
    {1053, "@PV("},
    {1054, "@FV("},
    {1055, "@IF("},
    {1056, "@DAY("},
    {1057, "@MONTH("},
    {1058, "@YEAR("},
    {1059, "@ROUND("},
    {1060, "@TIME("},
    {1061, "@HOUR("},
    {1062, "@MINUTE("},
    {1063, "@SECOND("},
    {1064, "@ISNUMBER("},
    {1065, "@ISSTRING("},
    {1066, "@LENGTH("},
    {1067, "@VALUE("},
    {1068, "@STRING("},
    {1069, "@MID("},
    {1070, "@CHAR("},
    {1071, "@CODE("},
    {1072, "@FIND("},
    {1073, "@DATEVALUE("},
    {1074, "@TIMEVALUE("},
    {1075, "@CELLPOINTER("},
    {1076, "@SUM("},
    {1077, "@AVG("},
    {1078, "@COUNT("},
    {1079, "@MIN("},
    {1080, "@MAX("},
    {1081, "@VLOOKUP("},
    {1082, "@NPV("},
    {1083, "@VAR("},
    {1084, "@STD("},
    {1085, "@IRR("},
    {1086, "@HLOOKUP("},
    {1087, "@DSUM("},
    {1088, "@DAVG("},
    {1089, "@DCOUNT("},
    {1090, "@DMIN("},
    {1091, "@DMAX("},
    {1092, "@DVAR("},
    {1093, "@DSTD("},
    {1094, "@INDEX("},
    {1095, "@COLS("},
    {1096, "@ROWS("},
    {1097, "@REPEAT("},
    {1098, "@UPPER("},
    {1099, "@LOWER("},
    {1100, "@LEFT("},
    {1101, "@RIGHT("},
    {1102, "@REPLACE("},
    {1103, "@PROPER("},
    {1104, "@CELL("},
    {1105, "@TRIM("},
    {1106, "@CLEAN("},
    {1107, "@S("},
    {1108, "@N("},
    {1109, "@EXACT("},
    {1110, "@APP("},
    {1111, "@@("},
    {1112, "@RATE("},
    {1113, "@TERM("},
    {1114, "@CTERM("},
    {1115, "@SLN("},
    {1116, "@SYD("},
    {1117, "@DDB("},
}};

// An entry put out of order would make the binary search miss ids that are present, so it stops
// the build instead.
static_assert(std::is_sorted(table.begin(), table.end(),
                             [](const StringResource& a, const StringResource& b) { return a.id < b.id; }));
// Function codes 0x1F to 0x79 span 90 steps, so the last name must have id 1027 + 90 = 1117. A
// name added or dropped at the end without a matching change of the code range fails here.
static_assert(table.back().id == string_id::first_function_name + (0x79 - 0x1F));

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const StringResource> string_table() { return table; }

std::string_view find_string(std::uint16_t id) {
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const StringResource& r, std::uint16_t key) { return r.id < key; });
    // lower_bound gives the first id not below the key, which need not be the key: 8 lands on 1024
    // and 2000 on the end, and both return an empty view. No entry has an empty text, so empty
    // means not found.
    return it != table.end() && it->id == id ? it->text : std::string_view{};
}

}  // namespace kalven
