#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cells.h"
#include "code_page.h"
#include "outcome.h"
#include "python_values.h"

namespace kalven::python {
namespace {

using Clock = std::chrono::steady_clock;

// The sizes of a block: the first, the least and the most formulas, and
// the time a block is given (the next block's size is the last one's
// scaled to it), so that a signal waits about that long.
constexpr std::size_t first_block = 1024;
constexpr std::size_t least_block = 256;
constexpr std::size_t most_block = 1 << 18;
constexpr std::size_t most_growth = 8;
constexpr std::chrono::microseconds block_time{20000};

// Formulas a thread takes at a time, at most.
constexpr std::size_t largest_chunk = 1024;

// Where a formula of a block runs.
enum class Plan : std::uint8_t {
    known,         // nowhere: its outcome is known (a character the page cannot hold)
    any_instance,  // on whichever thread takes it
    own_instance,  // on the engine's own instance, in order (it calls @RAND)
};

// Whether the formula text calls @RAND, in any case. A string that holds
// the name is taken for a call too: it runs in order, which changes nothing.
bool calls_random(std::string_view text) {
    constexpr std::string_view name = "RAND";
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        if (text.size() - at - 1 < name.size()) return false;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            char c = text[at + 1 + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == name[k];
        }
        if (same) return true;
    }
    return false;
}

// One block of the formulas: made, read and cleared with the GIL, run
// without it.
struct Block {
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { clear(); }

    std::vector<py::object> items;    // the formulas as given
    std::string texts;                // every formula text, one after the other
    std::vector<std::size_t> starts;  // formula i is texts[starts[i], starts[i + 1])
    std::vector<Plan> plan;
    std::vector<std::size_t> ordered;  // the formulas of Plan::own_instance, in order
    std::vector<Outcome> outcomes;
    std::vector<PyObject*> cell_failures;  // what the cells callable raised for formula i (owned), or nullptr
    std::size_t chunk = 1;
    std::atomic<std::size_t> next{0};  // the first formula no thread has taken

    std::size_t size() const { return items.size(); }
    std::string_view text(std::size_t i) const {
        return std::string_view(texts).substr(starts[i], starts[i + 1] - starts[i]);
    }
    void clear() {
        for (PyObject*& f : cell_failures) Py_XDECREF(std::exchange(f, nullptr));
        items.clear();
        texts.clear();
        starts.clear();
        plan.clear();
        ordered.clear();
        outcomes.clear();
        cell_failures.clear();
        next = 0;
    }
    // Adds a formula (a str or bytes: the caller checks).
    void add(py::object item, std::uint16_t page) {
        FormulaBytes bytes;
        UnwritableCharacter failure;
        starts.push_back(texts.size());
        if (encode_formula(item.ptr(), page, bytes, failure)) {
            texts += bytes.view();
            plan.push_back(calls_random(bytes.view()) ? Plan::own_instance : Plan::any_instance);
            outcomes.emplace_back();
        } else {
            plan.push_back(Plan::known);
            outcomes.push_back(unwritable(failure));
        }
        cell_failures.push_back(nullptr);
        items.push_back(std::move(item));
    }
    // Ends the block once its last formula is in: `ordered`, and the chunk
    // for `threads` threads (every formula on one instance when one runs it).
    void finish(std::size_t threads) {
        starts.push_back(texts.size());
        if (threads > 1) {
            for (std::size_t i = 0; i < size(); ++i) {
                if (plan[i] == Plan::own_instance) ordered.push_back(i);
            }
            chunk = std::clamp<std::size_t>(size() / (threads * 8), 1, largest_chunk);
        } else {
            for (Plan& p : plan) {
                if (p == Plan::own_instance) p = Plan::any_instance;
            }
            chunk = std::max<std::size_t>(size(), 1);
        }
    }
};

// Runs formula i of the block.
void run_one(const Instance& instance, CellReading& reading, Block& block, std::size_t i) {
    block.outcomes[i] = evaluate(instance.engine(), block.text(i));
    block.cell_failures[i] = reading.take_failure();
}

// What every thread of a call shares.
struct Shared {
    Shared(const Cells& c, const void* o) : cells(c), owner(o) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { Py_XDECREF(stop.raised); }  // with the GIL

    const Cells& cells;
    const void* owner;
    BatchStop stop;
    std::mutex failure_lock;
    std::exception_ptr failure;  // the first exception a thread met

    void fail() noexcept {
        const std::lock_guard<std::mutex> lock(failure_lock);
        if (!failure) failure = std::current_exception();
        stop.stopped.store(true, std::memory_order_relaxed);
    }
    bool stopped() const { return stop.stopped.load(std::memory_order_relaxed); }
    std::exception_ptr first_failure() {
        const std::lock_guard<std::mutex> lock(failure_lock);
        return failure;
    }
};

// Takes chunks of the block until none is left, running the formulas of
// Plan::any_instance.
template <typename Run>
void take_chunks(Block& block, Shared& shared, Run run) {
    for (;;) {
        const std::size_t begin = block.next.fetch_add(block.chunk);
        if (begin >= block.size() || shared.stopped()) return;
        run(begin, std::min(block.size(), begin + block.chunk));
    }
}

// Runs the block's formulas on the engine's own instance, which other calls
// may use meanwhile and is taken in turn: first the formulas that must run
// on it, in order, then chunks of the others.
void run_on_engine_instance(const Instance& instance, Block& block, Shared& shared) {
    if (!block.ordered.empty()) {
        const Instance::Turn turn(instance);
        CellReading reading(instance.engine(), shared.cells, shared.owner, &shared.stop);
        for (const std::size_t i : block.ordered) {
            if (shared.stopped()) break;
            run_one(instance, reading, block, i);
        }
    }
    take_chunks(block, shared, [&](std::size_t begin, std::size_t end) {
        const Instance::Turn turn(instance);
        CellReading reading(instance.engine(), shared.cells, shared.owner, &shared.stop);
        for (std::size_t i = begin; i < end && !shared.stopped(); ++i) {
            if (block.plan[i] == Plan::any_instance) run_one(instance, reading, block, i);
        }
    });
}

// The worker threads of one call: the first runs on the engine's own
// instance, each other on an instance of its own. They run one block at a
// time, while the calling thread converts the next and reads the last.
class Crew {
public:
    // Starts up to `count` workers; those that cannot have an instance or a
    // thread are left out, the others take their share. Without the GIL.
    Crew(const std::shared_ptr<Instance>& instance, Shared& shared, std::size_t count)
        : instance_(instance), shared_(shared) {
        const FunctionMode mode = instance_->function_mode();
        for (std::size_t t = 0; t < count; ++t) {
            std::unique_ptr<Instance> own;
            if (t > 0) {
                try {
                    own = std::make_unique<Instance>();
                } catch (const EngineError&) {
                    break;  // no instance can be had
                }
                own->copy_settings(*instance_);  // a profile's own included
                own->set_function_mode(mode);
            }
            try {
                threads_.emplace_back([this, own = std::move(own)] { work(own.get()); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    // Waits for the workers, giving the GIL up meanwhile when it is held
    // (a worker that reads a callable's cells takes it as it ends).
    ~Crew() {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            ending_ = true;
        }
        wake_.notify_all();
        if (PyGILState_Check()) {
            py::gil_scoped_release released;
            threads_.clear();
        } else {
            threads_.clear();
        }
    }

    std::size_t workers() const { return threads_.size(); }

    // Hands the block to the workers.
    void begin(Block& block) {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            block_ = &block;
            busy_ = threads_.size();
            ++generation_;
        }
        wake_.notify_all();
    }
    // Returns once the block is done. Without the GIL.
    void wait() {
        std::unique_lock<std::mutex> lock(lock_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    // A worker's life, on its own instance (`own`) or the engine's (null):
    // its reading made once, then a block at a time.
    void work(const Instance* own) noexcept {
        std::optional<PythonThread> python;
        std::optional<CellReading> reading;
        try {
            if (shared_.cells.callable() != nullptr) python.emplace();
            if (own != nullptr) reading.emplace(own->engine(), shared_.cells, shared_.owner, &shared_.stop);
        } catch (...) {
            shared_.fail();
        }
        const bool usable = own == nullptr || reading.has_value();
        std::uint64_t seen = 0;
        for (;;) {
            Block* block = nullptr;
            {
                std::unique_lock<std::mutex> lock(lock_);
                wake_.wait(lock, [&] { return ending_ || generation_ != seen; });
                if (ending_) break;
                seen = generation_;
                block = block_;
            }
            if (usable) {
                try {
                    if (own == nullptr) {
                        run_on_engine_instance(*instance_, *block, shared_);
                    } else {
                        take_chunks(*block, shared_, [&](std::size_t begin, std::size_t end) {
                            for (std::size_t i = begin; i < end && !shared_.stopped(); ++i) {
                                if (block->plan[i] == Plan::any_instance) run_one(*own, *reading, *block, i);
                            }
                        });
                    }
                } catch (...) {
                    shared_.fail();
                }
            }
            {
                const std::lock_guard<std::mutex> lock(lock_);
                if (--busy_ == 0) done_.notify_all();
            }
        }
        reading.reset();
        python.reset();
    }

    const std::shared_ptr<Instance>& instance_;
    Shared& shared_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Block* block_ = nullptr;
    std::uint64_t generation_ = 0;
    std::size_t busy_ = 0;
    bool ending_ = false;
    std::vector<std::jthread> threads_;  // last: joined first
};

// The kinds of the frame's kind column (kalven._frames.KINDS, in order).
enum class FrameKind : std::uint8_t { number, string, na, err, compile_error, engine_error, cells_error };

FrameKind frame_kind(Kind kind) {
    switch (kind) {
        case Kind::number:
            return FrameKind::number;
        case Kind::string:
            return FrameKind::string;
        case Kind::na:
            return FrameKind::na;
        case Kind::empty:  // a sheet's empty cell: no formula has it
        case Kind::err:
            break;
    }
    return FrameKind::err;
}

py::object steal(PyObject* object) {
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

// What a batch gives, block by block: a list of values, or the columns of
// a frame.
class Results {
public:
    explicit Results(bool as_frame) : as_frame_(as_frame) {}

    void add(Block& block, std::uint16_t page) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            const Outcome& o = block.outcomes[i];
            PyObject* item = block.items[i].ptr();
            if (PyObject* raised = std::exchange(block.cell_failures[i], nullptr); raised != nullptr) {
                py::object error = py::reinterpret_steal<py::object>(raised);
                if (as_frame_) {
                    add_row(FrameKind::cells_error, py::none(), error, -1, -1, steal(PyObject_Str(raised)));
                } else {
                    values_.append(error);
                }
            } else if (o.status == Outcome::Status::value) {
                py::object value = steal(value_object(o, page));
                if (!as_frame_) {
                    values_.append(value);
                    continue;
                }
                add_row(frame_kind(o.kind), steal(decode_text(o.text, page)), py::none(), -1, -1, py::none());
                numbers_.back() = o.kind == Kind::number ? o.number : std::numeric_limits<double>::quiet_NaN();
            } else {
                py::object error = steal(error_object(o, item));
                if (!as_frame_) {
                    values_.append(error);
                } else if (o.status == Outcome::Status::compile_error) {
                    add_row(FrameKind::compile_error, py::none(), error, KALVEN_NOT_A_FORMULA,
                            static_cast<std::int64_t>(o.offset), py::str(o.text));
                } else {
                    add_row(FrameKind::engine_error, py::none(), error, o.code, -1,
                            py::str(kalven_result_text(o.code)));
                }
            }
        }
    }

    py::object finish(py::handle formulas) {
        if (!as_frame_) return std::move(values_);
        const auto bytes = [](const auto& v) {
            return py::bytes(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
        };
        return py::module_::import("kalven._frames")
            .attr("batch_frame")(bytes(numbers_), bytes(kinds_), bytes(codes_), bytes(offsets_), texts_, errors_,
                                 reasons_, formulas);
    }

private:
    void add_row(FrameKind kind, py::object text, py::object error, std::int64_t code, std::int64_t offset,
                 py::object reason) {
        numbers_.push_back(std::numeric_limits<double>::quiet_NaN());
        kinds_.push_back(static_cast<std::uint8_t>(kind));
        codes_.push_back(code);
        offsets_.push_back(offset);
        texts_.append(std::move(text));
        errors_.append(std::move(error));
        reasons_.append(std::move(reason));
    }

    bool as_frame_;
    py::list values_;
    std::vector<double> numbers_;
    std::vector<std::uint8_t> kinds_;
    std::vector<std::int64_t> codes_;    // -1: none
    std::vector<std::int64_t> offsets_;  // -1: none
    py::list texts_;
    py::list errors_;
    py::list reasons_;
};

bool is_formula(PyObject* item) { return PyUnicode_Check(item) || PyBytes_Check(item); }

[[noreturn]] void raise_not_a_formula(PyObject* item) {
    throw py::type_error(std::string("a formula is a str or bytes, not ") + Py_TYPE(item)->tp_name);
}

// The next block's size, from the time this one took.
std::size_t next_block_size(std::size_t size, Clock::duration took) {
    const auto micros = std::max<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count(), 1);
    const double scaled =
        static_cast<double>(size) * static_cast<double>(block_time.count()) / static_cast<double>(micros);
    const double grown = std::min(scaled, static_cast<double>(size * most_growth));
    return std::clamp(static_cast<std::size_t>(grown), least_block, most_block);
}

}  // namespace

py::object run_batch(const std::shared_ptr<Instance>& instance, py::handle formulas, int threads, const Cells& cells,
                     bool as_frame) {
    if (threads < 1) throw py::value_error("threads is at least 1, not " + std::to_string(threads));
    if (PyUnicode_Check(formulas.ptr()) || PyBytes_Check(formulas.ptr()) || PyByteArray_Check(formulas.ptr())) {
        throw py::type_error(std::string("calc_many takes an iterable of formulas, not one ") +
                             Py_TYPE(formulas.ptr())->tp_name + ": put it in a list, [formula]");
    }
    // A list or a tuple is checked whole before any formula runs.
    if (PyList_Check(formulas.ptr()) || PyTuple_Check(formulas.ptr())) {
        const py::sequence items = py::reinterpret_borrow<py::sequence>(formulas);
        for (const py::handle item : items) {
            if (!is_formula(item.ptr())) raise_not_a_formula(item.ptr());
        }
    }
    const py::iterator items = py::reinterpret_steal<py::iterator>(PyObject_GetIter(formulas.ptr()));
    if (!items) throw py::error_already_set();

    const std::size_t wanted = static_cast<std::size_t>(threads);
    const std::uint16_t page = instance->code_page();
    Shared shared(cells, instance.get());
    Results results(as_frame);
    bool more = true;
    // Fills the block with the next `size` formulas, with the GIL.
    const auto fill = [&](Block& block, std::size_t size) {
        block.clear();
        while (more && block.size() < size) {
            PyObject* item = PyIter_Next(items.ptr());
            if (item == nullptr) {
                if (PyErr_Occurred()) throw py::error_already_set();
                more = false;
                break;
            }
            py::object owned = py::reinterpret_steal<py::object>(item);
            if (!is_formula(item)) raise_not_a_formula(item);
            block.add(std::move(owned), page);
        }
    };
    // Reads a block that has run, with the GIL; a signal is handled here.
    const auto read = [&](Block& block) {
        if (const std::exception_ptr failure = shared.first_failure()) std::rethrow_exception(failure);
        if (shared.stop.raised != nullptr) raise_failure(std::exchange(shared.stop.raised, nullptr));
        results.add(block, page);
        block.clear();
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    };

    Block blocks[2];
    std::size_t size = first_block;
    fill(blocks[0], size);
    // The workers, when the first block has work for them; else this thread
    // runs every block on the engine's instance.
    const std::size_t chunks =
        blocks[0].size() / std::clamp<std::size_t>(blocks[0].size() / (wanted * 8), 1, largest_chunk);
    std::optional<Crew> crew;
    if (wanted > 1 && chunks > 1) {
        py::gil_scoped_release released;
        crew.emplace(instance, shared, std::min(wanted, chunks));
    }
    const std::size_t running = crew && crew->workers() > 0 ? crew->workers() : 1;
    if (running > 1) {
        // Three things at once: the workers run one block while this thread
        // reads the one before and converts the one after.
        const auto wait = [&] {
            py::gil_scoped_release released;
            crew->wait();
        };
        std::size_t k = 0;
        blocks[k].finish(running);
        Clock::time_point began = Clock::now();
        crew->begin(blocks[k]);
        try {
            for (;;) {
                Block& running_block = blocks[k];
                Block& next = blocks[k ^ 1];
                fill(next, size);
                wait();
                size = next_block_size(size, Clock::now() - began);
                if (next.size() > 0) {
                    next.finish(running);
                    began = Clock::now();
                    crew->begin(next);
                }
                read(running_block);
                if (next.size() == 0) break;
                k ^= 1;
            }
        } catch (...) {
            // The workers stop at their next chunk; the block they run lives
            // until they have.
            shared.stop.stopped.store(true, std::memory_order_relaxed);
            wait();
            throw;
        }
    } else {
        for (std::size_t k = 0; blocks[k].size() > 0; k ^= 1) {
            Block& block = blocks[k];
            block.finish(running);
            const Clock::time_point began = Clock::now();
            {
                py::gil_scoped_release released;
                try {
                    run_on_engine_instance(*instance, block, shared);
                } catch (...) {
                    shared.fail();
                }
            }
            size = next_block_size(size, Clock::now() - began);
            read(block);
            fill(blocks[k ^ 1], size);
        }
    }
    crew.reset();
    return results.finish(formulas);
}

}  // namespace kalven::python
