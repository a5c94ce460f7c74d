// A sheet: 256 columns by 8192 rows of cells, each empty, a number, a
// string, or a formula with its last value, on an instance of its own whose
// cell reader reads the sheet. Formulas are compiled once, at their own
// cells, and recalculated through the dependency graph: at once after a
// change, or once for a batch of changes at its commit (and before any read
// inside the batch).
//
// Calls on one sheet from several threads take turns (the sheet's mutex);
// the sheet's instance is its own and no other caller reaches it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kalven/kalven.h"
#include "numeric/value.h"
#include "sheet/cell_grid.h"
#include "sheet/dependency_graph.h"
#include "sheet/formula_program.h"

namespace kalven {
struct Instance;
}

namespace kalven::sheet {

// The values of the cells: each a kalven_cell_kind and, for a number, its
// double's bits, for a string the number of its text.
struct ValueBlock {
    std::uint64_t value[block_rows];
    std::uint8_t kind[block_rows];
};

class Sheet final : NodeEvaluator {
public:
    // A sheet on a new instance with these settings (null: the settings a
    // new instance has). Returns KALVEN_OK or the code of the failure.
    static std::uint16_t create(const struct kalven_settings* settings, std::unique_ptr<Sheet>& out);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // Rows from 1, as in the C interface; every call checks its cell.
    std::uint16_t enter(std::uint16_t column, std::uint16_t row, std::string_view text, kalven_diagnosis* why);
    std::uint16_t set_number(std::uint16_t column, std::uint16_t row, double number);
    std::uint16_t set_string(std::uint16_t column, std::uint16_t row, std::string_view text);
    std::uint16_t set_formula(std::uint16_t column, std::uint16_t row, std::string_view text, kalven_diagnosis* why);
    std::uint16_t clear(std::uint16_t column, std::uint16_t row);
    std::uint16_t value(std::uint16_t column, std::uint16_t row, kalven_value& out);
    // The cell's entry: what enter takes to make the cell again.
    std::uint16_t entry_text(std::uint16_t column, std::uint16_t row, std::string& out);
    std::uint16_t diagnosis(std::uint16_t column, std::uint16_t row, kalven_diagnosis& out);
    std::uint16_t begin();
    std::uint16_t commit();
    std::uint16_t define_name(const char* name, const char* reference);
    std::uint16_t set_function_mode(int mode);
    std::vector<CellIndex> cycles();
    // The last column and row (from 1) that hold anything; 0, 0 when none.
    void extent(std::uint16_t& columns, std::uint16_t& rows);

    // Loading and saving as CSV (sheet/sheet_csv.cpp).
    struct CsvReport {
        std::uint32_t records = 0;
        std::uint32_t equals_fields = 0;  // fields that began with "=", kept as strings
        std::uint32_t uncompiled = 0;     // formulas that did not compile
    };
    std::uint16_t read_csv(std::string_view text, CsvReport& report);
    std::uint16_t write_csv(bool formulas, std::string& out);

    std::size_t allocated_bytes() const;
    std::mutex& mutex() { return mutex_; }

private:
    struct FormulaRecord {
        std::string text;                          // as entered
        std::unique_ptr<std::uint8_t[]> bytecode;  // null when the text does not compile
        kalven_diagnosis diagnosis{0, ""};         // why it does not compile
        StackValue value = constants::err;         // the last value, as the formula left it
        std::uint16_t code = KALVEN_OK;            // what its compilation returned
    };
    // The records by node, in chunks that never move.
    class FormulaRecords {
    public:
        FormulaRecord& operator[](Node node) { return chunks_[node >> chunk_bits][node & (chunk_size - 1)]; }
        const FormulaRecord& operator[](Node node) const {
            return chunks_[node >> chunk_bits][node & (chunk_size - 1)];
        }
        void make_room(Node node) {
            while (chunks_.size() <= node >> chunk_bits)
                chunks_.push_back(std::make_unique<FormulaRecord[]>(chunk_size));
        }
        Node end() const { return static_cast<Node>(chunks_.size() * chunk_size); }
        std::size_t allocated_bytes() const { return chunks_.size() * chunk_size * sizeof(FormulaRecord); }

    private:
        static constexpr int chunk_bits = 12;
        static constexpr Node chunk_size = Node{1} << chunk_bits;
        std::vector<std::unique_ptr<FormulaRecord[]>> chunks_;
    };

    Sheet() = default;

    void evaluate(Node node, bool erroneous) override;
    static void read_cell(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out);

    // Takes the cell's formula and string away, leaving its value.
    void release_content(CellIndex cell);
    void store_value(CellIndex cell, std::uint8_t kind, std::uint64_t value);
    std::uint32_t keep_string(std::string_view text);
    // Each returns KALVEN_OK or, when the recalculation ran out of memory,
    // KALVEN_ERROR_NO_CELL_MEMORY (every formula is evaluated again at the
    // next one).
    std::uint16_t changed(CellIndex cell);
    std::uint16_t recalculate_if_due();
    std::uint16_t recalculate();
    std::uint16_t recalculate_unless_batched() { return batch_depth_ == 0 ? recalculate() : std::uint16_t{KALVEN_OK}; }
    std::uint16_t enter_formula(Instance& in, CellIndex cell, std::string_view text, kalven_diagnosis* why);
    // Compiles the node's text at its cell and gives the graph its
    // precedents; inside the instance's frame.
    void compile_formula(Instance& in, Node node);
    void compile_formula(Node node);
    void index_words(Node node, bool add);
    std::string number_entry_text(double number);
    std::uint16_t run_on_own_instance(auto work);

    std::uint16_t handle_ = 0;
    Instance* in_ = nullptr;  // entered for the time of a recalculation
    CellGrid<ValueBlock> values_;
    DependencyGraph graph_;
    FormulaRecords formulas_;
    FormulaProgram program_;            // the compilation's scratch
    std::vector<std::string> strings_;  // by number
    std::vector<std::uint32_t> free_strings_;
    std::unordered_map<std::string, std::unordered_set<Node>> formulas_by_word_;
    int batch_depth_ = 0;
    bool edited_ = false;  // changes not yet recalculated
    std::mutex mutex_;
    std::string scratch_text_;
};

}  // namespace kalven::sheet
