// The dependency graph with precedent lists given directly: what a
// recalculation evaluates, in which order, and what it finds erroneous,
// against a naive model of the same graph.
#include "sheet/dependency_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace kalven::sheet {
namespace {

// Columns come first and both count from 0, so cell(0, 0) is A1 and cell(3, 8) is D9. A single
// cell is a range whose corners coincide.
CellRange cell(std::uint16_t column, std::uint16_t row) { return CellRange{column, row, column, row}; }
CellRange range(std::uint16_t c1, std::uint16_t r1, std::uint16_t c2, std::uint16_t r2) {
    return CellRange{c1, r1, c2, r2};
}

// Records what a recalculation does.
struct Recorder final : NodeEvaluator {
    std::vector<Node> order;
    // Holds entries only up to the highest node evaluated, and a node below that which was not
    // evaluated reads as false. Look up only nodes known to be in order.
    std::vector<bool> erroneous;  // by node
    void evaluate(Node node, bool is_erroneous) override {
        order.push_back(node);
        // Nodes serve as indexes and may arrive in any order, so the vector grows to fit the node
        // at hand.
        if (erroneous.size() <= node) erroneous.resize(node + 1);
        erroneous[node] = is_erroneous;
    }
    // A node that was not evaluated gets order.size(), behind all the others. A "less than" check
    // on places can therefore pass when the later node is missing, which is why the tests also
    // check the size or content of order.
    std::size_t place(Node n) const { return std::find(order.begin(), order.end(), n) - order.begin(); }
};

// A fresh Recorder for each run, so that order holds just what this recalculation evaluated. The
// run also uses up the pending changes, so a second call without edits evaluates volatile nodes
// and their dependents at most.
Recorder recalculate(DependencyGraph& graph) {
    Recorder recorder;
    graph.recalculate(recorder);
    return recorder;
}

TEST(DependencyGraph, EvaluatesWhatDependsOnAChangeOncePrecedentsFirst) {
    DependencyGraph graph;
    // A2 = A1+1, A3 = A2+A1, B1 = SUM(A1..A3), C1 reads B1 and D9 (empty).
    const Node a2 = graph.add(cell_index(0, 1), std::vector{cell(0, 0)}, false);
    const Node a3 = graph.add(cell_index(0, 2), std::vector{cell(0, 1), cell(0, 0)}, false);
    const Node b1 = graph.add(cell_index(1, 0), std::vector{range(0, 0, 0, 2)}, false);
    const Node c1 = graph.add(cell_index(2, 0), std::vector{cell(1, 0), cell(3, 8)}, false);
    Recorder first = recalculate(graph);
    // Newly added nodes are pending without any note_changed, so the first run evaluates all four.
    ASSERT_EQ(first.order.size(), 4u);
    EXPECT_LT(first.place(a2), first.place(a3));
    EXPECT_LT(first.place(a3), first.place(b1));
    EXPECT_LT(first.place(b1), first.place(c1));
    EXPECT_FALSE(graph.has_pending());

    graph.note_changed(cell_index(0, 0));  // A1
    Recorder change = recalculate(graph);
    // The whole order can be compared because each node reads the one before it: A3 reads A2, B1's
    // range holds A3, and C1 reads B1. No other order puts precedents first.
    EXPECT_EQ(change.order, (std::vector<Node>{a2, a3, b1, c1}));

    graph.note_changed(cell_index(0, 2));  // A3's cell, as if re-entered
    // C1 is now reached twice, through B1 and through D9, but must be evaluated once. A3 itself is
    // not in the result, since note_changed reaches the readers of a cell and not the node in it.
    graph.note_changed(cell_index(3, 8));  // D9
    Recorder two = recalculate(graph);
    ASSERT_EQ(two.order.size(), 2u);
    EXPECT_LT(two.place(b1), two.place(c1));

    graph.note_changed(cell_index(0, 3));  // A4: nobody reads it
    // The range of B1 ends at row index 2, so row index 3 lies just outside it.
    EXPECT_TRUE(recalculate(graph).order.empty());

    // A range read by two formulas is one range; both follow a change in it.
    const Node d1 = graph.add(cell_index(3, 0), std::vector{range(0, 0, 0, 2)}, false);
    recalculate(graph);
    graph.note_changed(cell_index(0, 1));  // A2's cell: what reads it, not A2
    Recorder shared = recalculate(graph);
    EXPECT_EQ(std::set<Node>(shared.order.begin(), shared.order.end()), (std::set<Node>{a3, b1, c1, d1}));
    // The set above would hide a node evaluated twice; the size of the order shows it.
    EXPECT_EQ(shared.order.size(), 4u);

    // Removing a node recalculates what read its cell, and not itself.
    graph.remove(b1);
    Recorder removed = recalculate(graph);
    EXPECT_EQ(removed.order, (std::vector<Node>{c1}));
    graph.note_changed(cell_index(0, 0));
    Recorder after = recalculate(graph);
    // C1 is no longer reached: it still reads B1, but no node there passes on the change of A1.
    EXPECT_EQ(std::set<Node>(after.order.begin(), after.order.end()), (std::set<Node>{a2, a3, d1}));
}

TEST(DependencyGraph, VolatileNodesAndTheirDependentsEveryTime) {
    DependencyGraph graph;
    const Node v = graph.add(cell_index(0, 0), {}, true);
    const Node w = graph.add(cell_index(0, 1), std::vector{cell(0, 0)}, false);
    // Neither volatile nor a reader of anything, so it must be missing from the second run below.
    graph.add(cell_index(5, 5), {}, false);
    recalculate(graph);
    // A volatile node keeps the graph pending even directly after a recalculation.
    EXPECT_TRUE(graph.has_pending());
    EXPECT_EQ(recalculate(graph).order, (std::vector<Node>{v, w}));
    graph.replace_precedents(v, {}, false);
    // Replacing the precedents is itself a change, so this run still has work. Only the next one
    // shows that the node is no longer volatile.
    recalculate(graph);
    EXPECT_TRUE(recalculate(graph).order.empty());
}

TEST(DependencyGraph, CyclesAndWhatDependsOnThemAreErroneousUntilBroken) {
    DependencyGraph graph;
    // A1 = B1, B1 = A1 (a cycle); C1 = A1 + D1 depends on it; E1 = D1 does not.
    const Node a1 = graph.add(cell_index(0, 0), std::vector{cell(1, 0)}, false);
    const Node b1 = graph.add(cell_index(1, 0), std::vector{cell(0, 0)}, false);
    const Node c1 = graph.add(cell_index(2, 0), std::vector{cell(0, 0), cell(3, 0)}, false);
    const Node e1 = graph.add(cell_index(4, 0), std::vector{cell(3, 0)}, false);
    Recorder r = recalculate(graph);
    // Nodes on a cycle have no valid order, yet each is still evaluated, with the erroneous flag
    // set, so that its cell can receive an error.
    EXPECT_EQ(r.order.size(), 4u);
    EXPECT_TRUE(r.erroneous[a1] && r.erroneous[b1] && r.erroneous[c1]);
    EXPECT_FALSE(r.erroneous[e1]);
    EXPECT_TRUE(graph.on_cycle(a1) && graph.on_cycle(b1));
    // Being erroneous and being on a cycle differ: C1 reads A1, but nothing on the cycle reads C1.
    EXPECT_FALSE(graph.on_cycle(c1));
    EXPECT_EQ(graph.cycle_cells(), (std::vector<CellIndex>{cell_index(0, 0), cell_index(1, 0)}));

    // A change that reaches C1 but not the cycle: C1 stays erroneous through
    // the cycle's kept state.
    graph.note_changed(cell_index(3, 0));
    Recorder d = recalculate(graph);
    // Only C1 and E1 read D1. A1 and B1 are not evaluated again, so the error in C1 must come from
    // what the graph remembers of them.
    EXPECT_EQ(d.order.size(), 2u);
    EXPECT_TRUE(d.erroneous[c1]);
    EXPECT_FALSE(d.erroneous[e1]);

    // Broken: B1 reads nothing.
    graph.replace_precedents(b1, {}, false);
    Recorder broken = recalculate(graph);
    // With B1 free of precedents the order is forced again: A1 reads B1 and C1 reads A1.
    EXPECT_EQ(broken.order, (std::vector<Node>{b1, a1, c1}));
    for (const Node n : broken.order) EXPECT_FALSE(broken.erroneous[n]) << n;
    EXPECT_TRUE(graph.cycle_cells().empty());

    // A range that holds its own cell, and a cycle through a range.
    const Node a10 = graph.add(cell_index(0, 9), std::vector{range(0, 0, 0, 9)}, false);
    recalculate(graph);
    // A10 reads A1..A10 and so itself. A1 lies in that range too, but does not read A10, so the
    // cycle holds A10 alone.
    EXPECT_TRUE(graph.on_cycle(a10));
    EXPECT_FALSE(graph.on_cycle(a1));
    EXPECT_TRUE(graph.erroneous(a1) == false);
    const Node f5 = graph.add(cell_index(5, 4), std::vector{range(6, 0, 7, 9)}, false);
    const Node g3 = graph.add(cell_index(6, 2), std::vector{cell(5, 4)}, false);
    recalculate(graph);
    // F5 reads G1..H10, which holds G3, and G3 reads F5: the cycle closes through a cell inside
    // the range.
    EXPECT_TRUE(graph.on_cycle(f5) && graph.on_cycle(g3));
    graph.remove(g3);
    recalculate(graph);
    // Removing G3 leaves an empty cell in the range, which is no precedent node, so F5 recovers
    // and only A10 remains on a cycle.
    EXPECT_FALSE(graph.on_cycle(f5) || graph.erroneous(f5));
    EXPECT_EQ(graph.cycle_cells(), (std::vector<CellIndex>{cell_index(0, 9)}));
}

// A walk that called itself for each dependent would go two million calls deep and exhaust the
// call stack. Both the long chain and the cycle made from it must be handled without such
// recursion.
TEST(DependencyGraph, ChainsOfTwoMillionNodesNeedNoStack) {
    DependencyGraph graph;
    constexpr std::uint32_t length = 2'000'000;
    std::vector<CellRange> previous(1);
    for (CellIndex c = 0; c < length; ++c) {
        previous[0] = cell(column_of(c - 1), row_of(c - 1));
        // The first cell gets an empty list, so the range computed from c - 1 for c = 0 is never
        // read.
        graph.add(c, c == 0 ? std::span<const CellRange>{} : std::span<const CellRange>{previous}, false);
    }
    Recorder built = recalculate(graph);
    ASSERT_EQ(built.order.size(), length);
    // Each node was added after the one it reads, so ascending nodes mean precedents first.
    EXPECT_TRUE(std::is_sorted(built.order.begin(), built.order.end()));
    // Closing the chain into one cycle of two million nodes.
    const Node first = graph.node_at(0);
    previous[0] = cell(column_of(length - 1), row_of(length - 1));
    // The first node now reads the last, which depends on it through the whole chain, so every
    // node becomes part of one cycle.
    graph.replace_precedents(first, previous, false);
    Recorder closed = recalculate(graph);
    EXPECT_EQ(closed.order.size(), length);
    EXPECT_TRUE(closed.erroneous[first] && closed.erroneous[graph.node_at(length - 1)]);
    EXPECT_EQ(graph.cycle_cells().size(), length);
}

// A naive model: every node's precedents, and the nodes a change reaches by
// following them backwards until nothing more is found.
struct Model {
    // Keyed by cell, not by Node, so that the model needs nothing from the graph under test. A
    // cell without a formula has no entry.
    std::map<CellIndex, std::vector<CellRange>> precedents;  // by the node's cell

    // Both corners belong to the range, and the first must not exceed the last, or the range holds
    // nothing.
    static bool holds(const CellRange& r, CellIndex c) {
        return column_of(c) >= r.first_column && column_of(c) <= r.last_column && row_of(c) >= r.first_row &&
               row_of(c) <= r.last_row;
    }
    // The node must have an entry, since at() throws otherwise.
    bool reads(CellIndex node, CellIndex c) const {
        for (const CellRange& r : precedents.at(node)) {
            if (holds(r, c)) return true;
        }
        return false;
    }
    // Repeats passes over all nodes until one adds nothing. If A2 reads A1 and A3 reads A2, a
    // change of A1 reaches A2 first and then A3, in the same pass or the next. A changed cell that
    // holds a formula counts as reached itself, because an edited formula must be evaluated.
    // Reached nodes are skipped, so cycles also come to an end.
    std::set<CellIndex> reached_from(std::set<CellIndex> changed) const {
        std::set<CellIndex> reached;
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [node, list] : precedents) {
                if (reached.contains(node)) continue;
                bool hit = changed.contains(node);
                for (const CellIndex c : changed) hit = hit || reads(node, c);
                for (const CellIndex c : reached) hit = hit || reads(node, c);
                if (hit) {
                    reached.insert(node);
                    grew = true;
                }
            }
        }
        return reached;
    }
    // Nodes on a cycle: those that reach themselves.
    bool on_cycle(CellIndex node) const { return reached_from_node(node).contains(node); }
    // Starts from the direct readers of the node, not from the node itself, so the node appears in
    // the result only if a path leads back to it. With A1 = B1 and B1 = A1, the start for A1 is
    // B1, and A1 reads B1, so A1 is found.
    std::set<CellIndex> reached_from_node(CellIndex node) const {
        std::set<CellIndex> start;
        for (const auto& [other, list] : precedents) {
            if (reads(other, node)) start.insert(other);
        }
        std::set<CellIndex> all = reached_from(start);
        all.insert(start.begin(), start.end());
        return all;
    }
};

TEST(DependencyGraph, RandomGraphsAgreeWithTheNaiveModel) {
    std::mt19937 random(29);
    for (int round = 0; round < 40; ++round) {
        DependencyGraph graph;
        Model model;
        const auto random_cell = [&] {
            // Just 72 cells, so that edits often hit existing formulas and precedents often form
            // chains and cycles.
            return cell_index(static_cast<std::uint16_t>(random() % 6), static_cast<std::uint16_t>(random() % 12));
        };
        const auto random_precedents = [&] {
            std::vector<CellRange> list;
            // Zero to three entries; an empty list is a formula that reads nothing.
            const int count = static_cast<int>(random() % 4);
            for (int i = 0; i < count; ++i) {
                const CellIndex a = random_cell();
                if (random() % 3 == 0) {
                    const CellIndex b = random_cell();
                    // The two cells are arbitrary corners, so they are sorted to keep first at or
                    // below last, as holds requires.
                    list.push_back(range(std::min(column_of(a), column_of(b)), std::min(row_of(a), row_of(b)),
                                         std::max(column_of(a), column_of(b)), std::max(row_of(a), row_of(b))));
                } else {
                    list.push_back(cell(column_of(a), row_of(a)));
                }
            }
            return list;
        };
        std::set<CellIndex> erroneous_expected;
        for (int step = 0; step < 25; ++step) {
            std::set<CellIndex> changed;
            // Several edits go in before one recalculation, and the same cell may be edited more
            // than once; just its last state counts.
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const CellIndex c = random_cell();
                changed.insert(c);
                const Node existing = graph.node_at(c);
                const int what = static_cast<int>(random() % 4);
                if (what == 0) {  // a constant, or nothing
                    if (existing != no_node) graph.remove(existing);
                    model.precedents.erase(c);
                    // Called even where no node was, since formulas may read an empty cell or a
                    // constant.
                    graph.note_changed(c);
                } else {
                    std::vector<CellRange> list = random_precedents();
                    if (existing != no_node) {
                        // No note_changed here: the graph itself must mark the edited node and the
                        // readers of its cell.
                        graph.replace_precedents(existing, list, false);
                    } else {
                        graph.add(c, list, false);
                    }
                    model.precedents[c] = list;
                }
            }
            // Taken after all edits of the step, so it follows the final precedents, as the
            // recalculation does.
            const std::set<CellIndex> expected = model.reached_from(changed);
            Recorder r = recalculate(graph);
            std::set<CellIndex> evaluated;
            for (const Node n : r.order) {
                EXPECT_TRUE(evaluated.insert(graph.cell_of(n)).second) << "evaluated twice";
            }
            EXPECT_EQ(evaluated, expected) << "round " << round << " step " << step;
            // Precedents first, and the erroneous ones: on a cycle or reading one.
            std::set<CellIndex> on_cycle;
            for (const auto& [node, list] : model.precedents) {
                if (model.on_cycle(node)) on_cycle.insert(node);
            }
            // Everything that reads a cycle, directly or through other nodes, is erroneous along
            // with the nodes on it.
            std::set<CellIndex> erroneous = on_cycle;
            for (const CellIndex c : on_cycle) {
                const std::set<CellIndex> reached = model.reached_from_node(c);
                erroneous.insert(reached.begin(), reached.end());
            }
            for (const Node n : r.order) {
                const CellIndex c = graph.cell_of(n);
                EXPECT_EQ(r.erroneous[n], erroneous.contains(c));
                // Order is checked for the other nodes only, since nodes on a cycle cannot all
                // come after their precedents.
                if (erroneous.contains(c)) continue;
                for (const Node m : r.order) {
                    if (model.reads(c, graph.cell_of(m))) {
                        EXPECT_LT(r.place(m), r.place(n));
                    }
                }
            }
            for (const auto& [node, list] : model.precedents) {
                // Covers nodes this step did not evaluate too, so the state kept from earlier
                // steps must still be right.
                EXPECT_EQ(graph.erroneous(graph.node_at(node)), erroneous.contains(node));
                EXPECT_EQ(graph.on_cycle(graph.node_at(node)), on_cycle.contains(node));
            }
            const std::vector<CellIndex> cycles = graph.cycle_cells();
            EXPECT_EQ(std::set<CellIndex>(cycles.begin(), cycles.end()), on_cycle);
        }
    }
}

}  // namespace
}  // namespace kalven::sheet
