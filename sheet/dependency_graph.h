// The dependency graph of a sheet's formulas: a node for each formula cell,
// an edge from each cell or range a formula reads to the formula. A cell
// precedent is an edge in the cell's list of dependents; a range precedent
// is one entry of the range index, shared by every formula that reads the
// same rectangle, whose dependents are the range's list.
//
// Recalculation evaluates exactly the nodes that depend on what changed
// since the last one (and every volatile node, with what depends on it),
// each once, every node after the nodes it reads: marking walks the
// dependents breadth first counting each node's precedents among the
// marked, then the nodes whose count is zero are evaluated in turn, each
// lowering the counts of its dependents (Kahn's order). Nothing recurses,
// so a chain of any length costs no stack. The marked nodes whose count
// never reaches zero lie on a cycle or depend on one: they are erroneous,
// and the strongly connected components among them (Tarjan's algorithm
// with an explicit stack) tell which lie on a cycle.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "evaluator/cells.h"
#include "sheet/cell_grid.h"
#include "sheet/range_index.h"

namespace kalven::sheet {

using Node = std::uint32_t;
inline constexpr Node no_node = 0;

// What recalculation does with a node it reaches: evaluate the formula, or
// (erroneous) give it the value ERR because it lies on a cycle or reads a
// cell that does.
class NodeEvaluator {
public:
    virtual void evaluate(Node node, bool erroneous) = 0;

protected:
    ~NodeEvaluator() = default;
};

class DependencyGraph {
public:
    // A node at a cell that holds none, with what it reads (a range whose
    // corners are one cell is that cell). It is evaluated at the next
    // recalculation.
    Node add(CellIndex cell, std::span<const CellRange> precedents, bool is_volatile);
    // Gives a node new precedents; it is evaluated at the next recalculation.
    void replace_precedents(Node node, std::span<const CellRange> precedents, bool is_volatile);
    // Removes a node and its edges; its cell's dependents are recalculated.
    void remove(Node node);

    Node node_at(CellIndex cell) const {
        const Slots* slots = slots_.find(cell);
        return slots ? slots->node[CellGrid<Slots>::slot(cell)] : no_node;
    }
    CellIndex cell_of(Node node) const { return nodes_[node].cell; }

    // The cell's content changed: its dependents are recalculated.
    void note_changed(CellIndex cell) { changed_.push_back(cell); }
    // The node is evaluated at the next recalculation.
    void note_dirty(Node node) { dirty_.push_back(node); }
    bool has_pending() const { return !changed_.empty() || !dirty_.empty() || !volatile_.empty(); }

    void recalculate(NodeEvaluator& evaluator);
    // After a recalculation that was abandoned (no memory): every node is
    // evaluated at the next.
    void abandon_recalculation();

    bool on_cycle(Node node) const { return (nodes_[node].flags & flag_on_cycle) != 0; }
    bool erroneous(Node node) const { return (nodes_[node].flags & flag_erroneous) != 0; }
    // The cells of the nodes on a cycle, in cell order.
    std::vector<CellIndex> cycle_cells() const;

    std::size_t node_count() const { return nodes_.size() - free_nodes_.size() - 1; }
    std::size_t allocated_bytes() const;

private:
    static constexpr std::uint8_t flag_alive = 1;
    static constexpr std::uint8_t flag_volatile = 2;
    static constexpr std::uint8_t flag_marked = 4;
    static constexpr std::uint8_t flag_evaluated = 8;
    static constexpr std::uint8_t flag_on_cycle = 16;
    static constexpr std::uint8_t flag_erroneous = 32;

    static constexpr std::uint32_t range_target = 0x8000'0000u;
    static constexpr std::uint32_t no_edge = 0;

    struct NodeRecord {
        CellIndex cell = 0;
        std::uint32_t first_edge = no_edge;  // the node's own edges, chained by next_of_node
        std::uint32_t waiting = 0;           // during a recalculation: marked precedents not yet evaluated
        std::uint8_t flags = 0;
    };
    // An edge from a target (a cell, or a range with range_target set) to
    // the node that reads it, in the target's doubly linked list.
    struct Edge {
        Node node;
        std::uint32_t target;
        std::uint32_t previous;
        std::uint32_t next;
        std::uint32_t next_of_node;
    };
    struct RangeRecord {
        CellRange range{};
        std::uint32_t dependents = no_edge;
    };
    struct Slots {
        Node node[block_rows];
        std::uint32_t dependents[block_rows];  // first edge of the cell's list
    };

    static std::uint64_t range_key(const CellRange& r) {
        return (std::uint64_t{r.first_column} << 48) | (std::uint64_t{r.last_column} << 32) |
               (std::uint64_t{r.first_row} << 16) | r.last_row;
    }

    std::uint32_t& head_of(std::uint32_t target);
    void link(Node node, std::uint32_t target);
    void unlink_all(Node node);
    std::uint32_t range_of(const CellRange& range);
    void attach(Node node, std::span<const CellRange> precedents, bool is_volatile);

    // Calls visit(dependent) for every edge out of the cell: its own list,
    // then the list of each range that holds it.
    template <typename Visit>
    void visit_dependents(CellIndex cell, Visit visit) const {
        if (const Slots* slots = slots_.find(cell)) {
            for (std::uint32_t e = slots->dependents[CellGrid<Slots>::slot(cell)]; e != no_edge; e = edges_[e].next) {
                visit(edges_[e].node);
            }
        }
        if (ranges_by_cells_.empty()) return;
        ranges_by_cells_.visit_containing(column_of(cell), row_of(cell), [&](RangeIndex::Id range) {
            for (std::uint32_t e = ranges_[range].dependents; e != no_edge; e = edges_[e].next) visit(edges_[e].node);
        });
    }

    bool reads_erroneous_cell(Node node) const;
    void set_erroneous(Node node, bool erroneous);
    void mark_cycles(std::span<const Node> stuck);

    CellGrid<Slots> slots_;
    std::vector<NodeRecord> nodes_{1};  // node 0 is none
    std::vector<Node> free_nodes_;
    std::vector<Edge> edges_{1};  // edge 0 is none
    std::vector<std::uint32_t> free_edges_;
    std::vector<RangeRecord> ranges_{1};
    std::vector<std::uint32_t> free_ranges_;
    std::unordered_map<std::uint64_t, std::uint32_t> range_ids_;
    RangeIndex ranges_by_cells_;
    std::unordered_set<Node> volatile_;
    // The cells of the erroneous nodes, a bit each in cell order (made at
    // the first), and their count.
    std::vector<std::uint64_t> erroneous_cells_;
    std::uint32_t erroneous_count_ = 0;
    bool any_erroneous_in(const CellRange& range) const;

    std::vector<CellIndex> changed_;
    std::vector<Node> dirty_;
    // Reused from one recalculation to the next.
    std::vector<Node> marked_;
    std::vector<Node> ready_;
};

}  // namespace kalven::sheet
