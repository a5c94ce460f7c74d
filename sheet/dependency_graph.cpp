/*
 * Keeps the links between formulas and what they read, and uses them to evaluate formulas in
 * dependency order. Nodes, edges and ranges live in vectors and refer to each other by index;
 * freed indexes go on free lists, and index 0 stands for none. Each edge is in two chains at once:
 * its target's list, followed to find dependents, and its node's own list, followed to find or
 * drop precedents. Edits only adjust these chains and queue work in changed_ and dirty_;
 * recalculate later drains both queues. Erroneous cells are also kept as a bitmap, so that a range
 * can be tested without visiting its nodes.
 */
#include "sheet/dependency_graph.h"

#include <algorithm>

namespace kalven::sheet {

// The reference points into ranges_ or a grid block, so it must not be held across a call that may
// grow ranges_. For a cell target the block is made if missing, which lets a formula read a cell
// that was never written.
std::uint32_t& DependencyGraph::head_of(std::uint32_t target) {
    if (target & range_target) return ranges_[target & ~range_target].dependents;
    return slots_.at(target).dependents[CellGrid<Slots>::slot(target)];
}

void DependencyGraph::link(Node node, std::uint32_t target) {
    std::uint32_t e;
    if (!free_edges_.empty()) {
        e = free_edges_.back();
        free_edges_.pop_back();
    } else {
        e = static_cast<std::uint32_t>(edges_.size());
        edges_.emplace_back();
    }
    std::uint32_t& head = head_of(target);
    // The new edge goes to the front of both chains. With the target's head at 5 and a new edge 9,
    // edge 9 gets next 5, edge 5 gets previous 9, and the head becomes 9.
    edges_[e] = Edge{node, target, no_edge, head, nodes_[node].first_edge};
    if (head != no_edge) edges_[head].previous = e;
    head = e;
    nodes_[node].first_edge = e;
}

void DependencyGraph::unlink_all(Node node) {
    std::uint32_t e = nodes_[node].first_edge;
    while (e != no_edge) {
        // A copy, because the walk still needs next_of_node after the edge has been given back.
        const Edge edge = edges_[e];
        if (edge.previous != no_edge) {
            edges_[edge.previous].next = edge.next;
        } else {
            // No previous edge means this one is the head of its target's list, so the head itself
            // must move on.
            head_of(edge.target) = edge.next;
        }
        if (edge.next != no_edge) edges_[edge.next].previous = edge.previous;
        // Tested after the edge is out of the list. A formula that reads the same range twice has
        // two edges there, and the range goes with the second.
        if ((edge.target & range_target) && ranges_[edge.target & ~range_target].dependents == no_edge) {
            // The last formula that read the range is gone: so is the range.
            const std::uint32_t id = edge.target & ~range_target;
            ranges_by_cells_.erase(id, ranges_[id].range);
            range_ids_.erase(range_key(ranges_[id].range));
            free_ranges_.push_back(id);
        }
        free_edges_.push_back(e);
        e = edge.next_of_node;
    }
    nodes_[node].first_edge = no_edge;
}

// Returns the id of the rectangle's shared record, making one at the first use. A new record has
// no dependents until the caller links an edge to it; unlink_all frees it when its last edge goes.
std::uint32_t DependencyGraph::range_of(const CellRange& range) {
    // One lookup both finds and inserts. The 0 is a placeholder, replaced below once the new id is
    // known.
    const auto [found, added] = range_ids_.try_emplace(range_key(range), 0);
    if (!added) return found->second;
    std::uint32_t id;
    if (!free_ranges_.empty()) {
        id = free_ranges_.back();
        free_ranges_.pop_back();
    } else {
        id = static_cast<std::uint32_t>(ranges_.size());
        ranges_.emplace_back();
    }
    ranges_[id] = RangeRecord{range, no_edge};
    ranges_by_cells_.insert(id, range);
    found->second = id;
    return id;
}

// Adds edges without dropping old ones, so the node must have none on entry: add passes a fresh
// record and replace_precedents unlinks first.
void DependencyGraph::attach(Node node, std::span<const CellRange> precedents, bool is_volatile) {
    for (const CellRange& r : precedents) {
        if (r.first_column == r.last_column && r.first_row == r.last_row) {
            // Cell indexes stay below 256 * 8192 = 2^21, so they never touch the top bit that
            // marks a range target.
            link(node, cell_index(r.first_column, r.first_row));
        } else {
            link(node, range_of(r) | range_target);
        }
    }
    if (is_volatile) {
        nodes_[node].flags |= flag_volatile;
        volatile_.insert(node);
    } else {
        nodes_[node].flags &= static_cast<std::uint8_t>(~flag_volatile);
        volatile_.erase(node);
    }
    dirty_.push_back(node);
}

Node DependencyGraph::add(CellIndex cell, std::span<const CellRange> precedents, bool is_volatile) {
    Node node;
    if (!free_nodes_.empty()) {
        node = free_nodes_.back();
        free_nodes_.pop_back();
    } else {
        node = static_cast<Node>(nodes_.size());
        nodes_.emplace_back();
    }
    // The record is reset before attach, which chains edges onto first_edge and changes the flags.
    nodes_[node] = NodeRecord{cell, no_edge, 0, flag_alive};
    slots_.at(cell).node[CellGrid<Slots>::slot(cell)] = node;
    attach(node, precedents, is_volatile);
    return node;
}

void DependencyGraph::replace_precedents(Node node, std::span<const CellRange> precedents, bool is_volatile) {
    // The old edges go before the new ones are linked, so a range that appears in both sets may be
    // dropped and made again, possibly under another id.
    unlink_all(node);
    attach(node, precedents, is_volatile);
}

void DependencyGraph::remove(Node node) {
    unlink_all(node);
    // Must come before the record is cleared: it needs the node's cell and flag to clear the
    // bitmap bit and lower the count.
    set_erroneous(node, false);
    volatile_.erase(node);
    const CellIndex cell = nodes_[node].cell;
    slots_.at(cell).node[CellGrid<Slots>::slot(cell)] = no_node;
    // Clearing the flags also drops flag_alive, so a dirty_ entry left for this node is skipped by
    // recalculate unless the number has been reused.
    nodes_[node] = NodeRecord{};
    free_nodes_.push_back(node);
    changed_.push_back(cell);
}

// Keeps the flag, the bitmap bit and the count in step; the early return stops a repeated call
// from counting twice. Clearing also removes flag_on_cycle, since a node on a cycle is always
// erroneous.
void DependencyGraph::set_erroneous(Node node, bool erroneous) {
    NodeRecord& record = nodes_[node];
    if (erroneous == ((record.flags & flag_erroneous) != 0)) return;
    // One bit a cell makes 2^21 / 64 = 32768 words, allocated at the first erroneous node.
    if (erroneous_cells_.empty()) erroneous_cells_.resize(cell_count / 64);
    const std::uint64_t bit = std::uint64_t{1} << (record.cell % 64);
    if (erroneous) {
        record.flags |= flag_erroneous;
        erroneous_cells_[record.cell / 64] |= bit;
        ++erroneous_count_;
    } else {
        record.flags &= static_cast<std::uint8_t>(~(flag_erroneous | flag_on_cycle));
        erroneous_cells_[record.cell / 64] &= ~bit;
        --erroneous_count_;
    }
}

// Expects ordered corners and a bitmap already made; reads_erroneous_cell ensures the latter by
// testing the count first.
bool DependencyGraph::any_erroneous_in(const CellRange& r) const {
    for (std::uint32_t column = r.first_column; column <= r.last_column; ++column) {
        // The column's rows r.first_row .. r.last_row, a word at a time.
        const CellIndex first = cell_index(static_cast<std::uint16_t>(column), r.first_row);
        const CellIndex last = cell_index(static_cast<std::uint16_t>(column), r.last_row);
        for (CellIndex word = first / 64; word <= last / 64; ++word) {
            std::uint64_t bits = erroneous_cells_[word];
            // The first and last words are trimmed to the rows asked for. In column 0, rows 3 to
            // 10 keep bits 3 to 10 of word 0. When the last row is bit 63 the word needs no upper
            // trim, and the shift by 64 that it would take is undefined.
            if (word == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
            if (word == last / 64 && last % 64 != 63) bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
            if (bits != 0) return true;
        }
    }
    return false;
}

bool DependencyGraph::reads_erroneous_cell(Node node) const {
    if (erroneous_count_ == 0) return false;
    for (std::uint32_t e = nodes_[node].first_edge; e != no_edge; e = edges_[e].next_of_node) {
        const std::uint32_t target = edges_[e].target;
        if (!(target & range_target)) {
            if (erroneous_cells_[target / 64] & (std::uint64_t{1} << (target % 64))) return true;
        } else if (any_erroneous_in(ranges_[target & ~range_target].range)) {
            return true;
        }
    }
    return false;
}

void DependencyGraph::recalculate(NodeEvaluator& evaluator) {
    marked_.clear();
    const auto mark = [this](Node n) {
        NodeRecord& record = nodes_[n];
        if (record.flags & flag_marked) return;
        record.flags |= flag_marked;
        record.waiting = 0;
        marked_.push_back(n);
    };
    // A node may be queued more than once, or removed since; mark ignores repeats and the flag
    // test drops dead nodes.
    for (const Node n : dirty_) {
        if (nodes_[n].flags & flag_alive) mark(n);
    }
    for (const Node n : volatile_) mark(n);
    for (const CellIndex cell : changed_) {
        const Node n = node_at(cell);
        if (n != no_node && (nodes_[n].flags & flag_marked)) continue;  // walked below, as a node
        visit_dependents(cell, mark);
    }
    // Every marked node's dependents are marked, and count it.
    for (std::size_t i = 0; i < marked_.size(); ++i) {
        visit_dependents(nodes_[marked_[i]].cell, [this, &mark](Node d) {
            mark(d);
            ++nodes_[d].waiting;
        });
    }
    changed_.clear();
    dirty_.clear();

    // Old verdicts are cleared before anything is evaluated, so a bit still set belongs to an
    // unmarked node. A new formula that reads an untouched cycle is thus still found erroneous.
    for (const Node n : marked_) set_erroneous(n, false);
    ready_.clear();
    for (const Node n : marked_) {
        if (nodes_[n].waiting == 0) ready_.push_back(n);
    }
    for (std::size_t i = 0; i < ready_.size(); ++i) {
        const Node n = ready_[i];
        const bool erroneous = reads_erroneous_cell(n);
        // Set before the dependents become ready, so the error passes down the chain one formula
        // at a time.
        if (erroneous) set_erroneous(n, true);
        evaluator.evaluate(n, erroneous);
        nodes_[n].flags |= flag_evaluated;
        visit_dependents(nodes_[n].cell, [this](Node d) {
            if (--nodes_[d].waiting == 0) ready_.push_back(d);
        });
    }

    if (ready_.size() < marked_.size()) {
        std::vector<Node> stuck;
        for (const Node n : marked_) {
            if (!(nodes_[n].flags & flag_evaluated)) stuck.push_back(n);
        }
        // These nodes become erroneous before any is evaluated, and cycles are marked in between,
        // so the evaluator can already ask on_cycle for each.
        for (const Node n : stuck) set_erroneous(n, true);
        mark_cycles(stuck);
        for (const Node n : stuck) evaluator.evaluate(n, true);
    }
    for (const Node n : marked_) nodes_[n].flags &= static_cast<std::uint8_t>(~(flag_marked | flag_evaluated));
}

// The queues may already have been emptied when the recalculation stopped, so what was pending is
// unknown and each live node is queued again. The temporary flags must go too, or mark would skip
// those nodes next time.
void DependencyGraph::abandon_recalculation() {
    for (const Node n : marked_) nodes_[n].flags &= static_cast<std::uint8_t>(~(flag_marked | flag_evaluated));
    marked_.clear();
    for (Node n = 1; n < nodes_.size(); ++n) {
        if (nodes_[n].flags & flag_alive) dirty_.push_back(n);
    }
}

void DependencyGraph::mark_cycles(std::span<const Node> stuck) {
    // The stuck nodes' edges among themselves, by their place in `stuck`
    // (kept in `waiting`, which they no longer need).
    const auto count = static_cast<std::uint32_t>(stuck.size());
    for (std::uint32_t i = 0; i < count; ++i) nodes_[stuck[i]].waiting = i;
    const auto is_stuck = [this](Node d) { return (nodes_[d].flags & (flag_marked | flag_evaluated)) == flag_marked; };
    // The edges of node i are targets[first[i]] up to targets[first[i + 1]]; the extra last entry
    // closes the final node's span.
    std::vector<std::uint32_t> first(count + 1);
    std::vector<std::uint32_t> targets;
    for (std::uint32_t i = 0; i < count; ++i) {
        first[i] = static_cast<std::uint32_t>(targets.size());
        visit_dependents(nodes_[stuck[i]].cell, [&](Node d) {
            if (is_stuck(d)) targets.push_back(nodes_[d].waiting);
        });
    }
    first[count] = static_cast<std::uint32_t>(targets.size());

    constexpr std::uint32_t unvisited = 0xFFFF'FFFFu;
    std::vector<std::uint32_t> index(count, unvisited);
    std::vector<std::uint32_t> low(count);
    std::vector<bool> on_stack(count);
    std::vector<std::uint32_t> component;
    std::vector<std::uint32_t> place(count);  // where each node entered `component`
    struct Frame {
        std::uint32_t v;
        std::uint32_t next;
    };
    std::vector<Frame> frames;
    std::uint32_t counter = 0;
    const auto enter = [&](std::uint32_t v) {
        index[v] = low[v] = counter++;
        place[v] = static_cast<std::uint32_t>(component.size());
        component.push_back(v);
        on_stack[v] = true;
        frames.push_back(Frame{v, first[v]});
    };
    for (std::uint32_t root = 0; root < count; ++root) {
        if (index[root] != unvisited) continue;
        enter(root);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const std::uint32_t v = frame.v;
            if (frame.next < first[v + 1]) {
                // The position is advanced before enter, because pushing a frame may move the
                // vector and leave the reference dangling.
                const std::uint32_t w = targets[frame.next++];
                if (index[w] == unvisited) {
                    enter(w);
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            frames.pop_back();
            // With the child finished, its low value passes to the parent, as a return from a
            // recursive call would do.
            if (!frames.empty()) low[frames.back().v] = std::min(low[frames.back().v], low[v]);
            if (low[v] != index[v]) continue;
            // v is the root of a component: the nodes above it on the stack.
            const auto begin = component.begin() + place[v];
            const bool loops_on_itself = std::find(targets.begin() + first[v], targets.begin() + first[v + 1], v) !=
                                         targets.begin() + first[v + 1];
            // A component of one node is a cycle only if the node reads itself. If A and B read
            // each other and C reads A, then A and B form a component of two and are flagged,
            // while C stays merely erroneous.
            const bool cycle = component.end() - begin > 1 || loops_on_itself;
            for (auto it = begin; it != component.end(); ++it) {
                on_stack[*it] = false;
                if (cycle) nodes_[stuck[*it]].flags |= flag_on_cycle;
            }
            component.erase(begin, component.end());
        }
    }
}

// Freed nodes have cleared flags and do not appear. Node numbers are reused in any order, hence
// the sort.
std::vector<CellIndex> DependencyGraph::cycle_cells() const {
    std::vector<CellIndex> cells;
    for (std::size_t n = 1; n < nodes_.size(); ++n) {
        if (nodes_[n].flags & flag_on_cycle) cells.push_back(nodes_[n].cell);
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

std::size_t DependencyGraph::allocated_bytes() const {
    // Capacity rather than size, so that room held for later growth counts as well.
    return slots_.allocated_bytes() + nodes_.capacity() * sizeof(NodeRecord) + edges_.capacity() * sizeof(Edge) +
           ranges_.capacity() * sizeof(RangeRecord);
}

}  // namespace kalven::sheet
