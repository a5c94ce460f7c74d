// A text compiled once at a compile cell and run over a table of records
// (kalven_run_rows, with every record's text), each record against
// kalven_evaluate of the text with the record's fields as the cells of its
// row: the row program and the interpreter must agree with it in the kind,
// the number's bits and the text, with or without the host's cells.
//
// Input: a byte of settings and cells (as fuzz_calcnow's; bit 4 the complete
// function mode), a byte of the record count (low five bits) and the compile
// column (high three), a byte of the bound columns A to E, a byte of the
// columns with kinds, eight bytes that seed the fields, then the text.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "fuzz_support.h"

namespace {

constexpr std::size_t header = 12;
constexpr std::size_t most_records = 31;
constexpr int columns = 5;

std::uint64_t next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Numbers of every form a table holds, and kinds of every cell.
struct Table {
    double numbers[columns][most_records];
    std::uint8_t kinds[columns][most_records];
    const char* texts[columns][most_records];
    kalven_column bound[columns];
    std::size_t bound_count = 0;
    std::uint16_t row = 0;  // from 0

    Table(std::uint8_t bound_mask, std::uint8_t kinds_mask, std::uint64_t seed) {
        static const char* const words[] = {"", "ab", "Word", "12", nullptr};
        row = static_cast<std::uint16_t>(seed % 3);
        for (int c = 0; c < columns; ++c) {
            for (std::size_t k = 0; k < most_records; ++k) {
                const std::uint64_t r = next(seed);
                switch (r % 6) {
                    case 0:
                        numbers[c][k] = std::bit_cast<double>(next(seed));  // any bits: NaN, infinity, subnormal
                        break;
                    case 1:
                        numbers[c][k] = static_cast<double>(static_cast<std::int64_t>(r >> 40) - (1 << 23)) / 64;
                        break;
                    case 2:
                        numbers[c][k] =
                            std::ldexp(static_cast<double>(1 + (r >> 60)), -static_cast<int>((r >> 8) % 80));
                        break;
                    default:
                        numbers[c][k] = static_cast<double>((r >> 16) % 2001) / 4 - 250;
                        break;
                }
                kinds[c][k] = static_cast<std::uint8_t>((r >> 3) % 5);
                texts[c][k] = words[(r >> 6) % 5];
            }
            if (bound_mask & (1u << c)) {
                bound[bound_count++] = kalven_column{static_cast<std::uint16_t>(c), numbers[c],
                                                     (kinds_mask & (1u << c)) ? kinds[c] : nullptr, texts[c]};
            }
        }
    }
};

// The cells of one record for kalven_evaluate.
struct RecordReader {
    const Table* table;
    std::size_t record;
    bool host;
    static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        const auto& r = *static_cast<const RecordReader*>(context);
        for (std::size_t i = 0; i < r.table->bound_count; ++i) {
            const kalven_column& c = r.table->bound[i];
            if (c.column != column || row != r.table->row + 1) continue;
            const std::uint8_t kind = c.kinds ? c.kinds[r.record] : std::uint8_t{KALVEN_CELL_NUMBER};
            out->kind = static_cast<kalven_cell_kind>(kind);
            out->number = c.numbers[r.record];
            out->text = kind == KALVEN_CELL_STRING ? c.texts[r.record] : nullptr;
            return;
        }
        if (r.host) fuzz::read_cell(nullptr, column, row, out);
    }
};

std::uint16_t reference_handle() {
    static const std::uint16_t handle = [] {
        std::uint16_t h = 0;
        if (CE16CREATEINSTANCE(&h) != 0) __builtin_trap();
        return h;
    }();
    return handle;
}

kalven::Instance& instance_of(std::uint16_t handle) {
    return *static_cast<kalven::Instance*>(kalven::block_address(handle, kalven::BlockUse::instance));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header || size > header + 250) return 0;
    const std::uint16_t runner = fuzz::engine_handle();
    const std::uint16_t reference = reference_handle();
    kalven::Instance& run_instance = instance_of(runner);
    kalven::Instance& reference_instance = instance_of(reference);
    fuzz::choose_settings(run_instance, data[0]);
    fuzz::choose_settings(reference_instance, data[0]);
    const bool host = (data[0] & 8) != 0;
    fuzz::choose_cells(runner, data[0]);
    const int mode = (data[0] & 16) != 0 ? KALVEN_FUNCTIONS_COMPLETE : KALVEN_FUNCTIONS_FAITHFUL;
    kalven_set_function_mode(runner, mode);
    kalven_set_function_mode(reference, mode);
    // Both draw the same random numbers.
    reference_instance.evaluation.random_high = run_instance.evaluation.random_high;
    reference_instance.evaluation.random_low = run_instance.evaluation.random_low;

    const std::size_t records = data[1] & 0x1F;
    const auto column = static_cast<std::uint16_t>(data[1] >> 5);
    std::uint64_t seed = 0;
    std::memcpy(&seed, data + 4, sizeof seed);
    const Table table(data[2], data[3], seed);
    const std::string text(reinterpret_cast<const char*>(data + header), size - header);

    kalven_formula* f = nullptr;
    const std::uint16_t code =
        kalven_compile_at(runner, text.c_str(), column, static_cast<std::uint16_t>(table.row + 1), &f, nullptr);
    if (code != 0) {
        if (f != nullptr || (code != 19 && !fuzz::is_internal_error(code))) __builtin_trap();
        return 0;
    }
    double numbers[most_records];
    std::uint8_t kinds[most_records];
    std::string texts[most_records];
    const auto keep = [](void* context, std::size_t k, const char* t) { static_cast<std::string*>(context)[k] = t; };
    const std::uint16_t rows_code = kalven_run_rows_with_texts(runner, f, records, table.bound, table.bound_count,
                                                               numbers, kinds, KALVEN_TEXTS_OF_ALL, keep, texts);
    RecordReader reader{&table, 0, host};
    kalven_set_cell_reader(reference, RecordReader::read, &reader);
    for (std::size_t k = 0; k < records; ++k) {
        reader.record = k;
        kalven_value v;
        const std::uint16_t expected = kalven_evaluate(reference, text.c_str(), &v);
        if (expected != 0) {
            if (rows_code != expected || kinds[k] != 0) __builtin_trap();
            break;
        }
        if (rows_code != 0 || kinds[k] != v.kind ||
            std::bit_cast<std::uint64_t>(numbers[k]) != std::bit_cast<std::uint64_t>(v.number) || texts[k] != v.text) {
            __builtin_trap();
        }
    }
    kalven_formula_free(f);
    return 0;
}
