#include "rows.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "code_page.h"
#include "python_values.h"

namespace kalven::python {
namespace {

using Clock = std::chrono::steady_clock;

// The sizes of a block of records: the first, the least and the most, and
// the time a block is given (a thread's next block is its last one scaled
// to it, growing at most eightfold), so that a signal waits about that long
// and the threads end close together.
constexpr std::size_t first_block = 4096;
constexpr std::size_t least_block = 1024;
constexpr std::size_t most_block = std::size_t{1} << 22;
constexpr std::size_t most_growth = 8;
constexpr std::chrono::microseconds block_time{10000};

// A table has a thread for every so many records at most: below that a
// thread costs more than it saves.
constexpr std::size_t records_per_thread = 16384;

// The next block's size, from the time the last one took; at most `most`.
std::size_t next_block_size(std::size_t size, Clock::duration took, std::size_t most) {
    const auto nanos = std::max<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(), 1);
    const double scaled =
        static_cast<double>(size) * 1000.0 * static_cast<double>(block_time.count()) / static_cast<double>(nanos);
    const double grown = std::min(scaled, static_cast<double>(size * most_growth));
    return std::clamp(static_cast<std::size_t>(grown), least_block, most);
}

// The texts of the string results one thread met: (record, text in the
// code page), each block's records counted from `offset`.
struct Strings {
    std::vector<std::pair<std::size_t, std::string>> found;
    std::size_t offset = 0;
};

void keep_text(void* context, std::size_t record, const char* text) {
    auto* strings = static_cast<Strings*>(context);
    strings->found.emplace_back(strings->offset + record, text);
}

// What the threads of one call share: the table, the results' arrays, the
// next record no thread has taken, and the first failure, which stops every
// thread at its next block.
class RecordRun {
public:
    RecordRun(const Formula& formula, const RecordColumns& columns, double* numbers, std::uint8_t* kinds,
              const Cells& cells, const void* owner)
        : formula_(formula), columns_(columns), numbers_(numbers), kinds_(kinds), cells_(cells), owner_(owner) {}
    RecordRun(const RecordRun&) = delete;
    RecordRun& operator=(const RecordRun&) = delete;
    ~RecordRun() { Py_XDECREF(raised_); }  // with the GIL

    const Cells& cells() const { return cells_; }
    const void* owner() const { return owner_; }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // Runs blocks of records on `engine` until none is left or the call
    // stops: block(begin, end) runs records [begin, end) there.
    //
    // With several threads a block is at most an eighth of a thread's share,
    // so that the threads end together.
    template <typename Block>
    void take_blocks(Block block, std::size_t threads) {
        const std::size_t most =
            threads > 1 ? std::clamp(columns_.count() / (threads * 8), least_block, most_block) : most_block;
        std::size_t size = std::min(first_block, most);
        while (!stopped()) {
            const std::size_t begin = next_.fetch_add(size, std::memory_order_relaxed);
            if (begin >= columns_.count()) return;
            const std::size_t end = std::min(columns_.count(), begin + size);
            const Clock::time_point began = Clock::now();
            block(begin, end);
            size = next_block_size(end - begin, Clock::now() - began, most);
        }
    }

    // Records [begin, end) on `engine` (kalven_run_rows, with the texts of
    // the string results when `strings` is given); a failure stops the call.
    void run_block(const Engine& engine, std::size_t begin, std::size_t end, std::vector<kalven_column>& shifted,
                   Strings* strings) {
        const std::vector<kalven_column>& bound = columns_.bound();
        shifted.resize(bound.size());
        for (std::size_t i = 0; i < bound.size(); ++i) {
            const kalven_column& c = bound[i];
            shifted[i] = kalven_column{c.column, c.numbers + begin, c.kinds != nullptr ? c.kinds + begin : nullptr,
                                       c.texts != nullptr ? c.texts + begin : nullptr};
        }
        std::uint16_t code = KALVEN_OK;
        if (strings != nullptr) {
            strings->offset = begin;
            code = kalven_run_rows_with_texts(engine.handle(), formula_.get(), end - begin, shifted.data(),
                                              shifted.size(), numbers_ + begin, kinds_ + begin, KALVEN_TEXTS_OF_STRINGS,
                                              keep_text, strings);
        } else {
            code = kalven_run_rows(engine.handle(), formula_.get(), end - begin, shifted.data(), shifted.size(),
                                   numbers_ + begin, kinds_ + begin);
        }
        if (code != KALVEN_OK) fail_with(code);
    }

    // The engine's failure for a record.
    void fail_with(std::uint16_t code) {
        const std::lock_guard<std::mutex> lock(lock_);
        if (code_ == KALVEN_OK && !failure_ && raised_ == nullptr) code_ = code;
        stopped_.store(true, std::memory_order_relaxed);
    }
    // An exception of C++.
    void fail() noexcept {
        const std::lock_guard<std::mutex> lock(lock_);
        if (code_ == KALVEN_OK && !failure_ && raised_ == nullptr) failure_ = std::current_exception();
        stopped_.store(true, std::memory_order_relaxed);
    }
    // A Python exception (a new reference, taken over): what a cells
    // callable raised, or a signal's. Without the GIL as well.
    void fail_with(PyObject* exception) noexcept {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            stopped_.store(true, std::memory_order_relaxed);
            if (code_ == KALVEN_OK && !failure_ && raised_ == nullptr) {
                raised_ = exception;
                return;
            }
        }
        const PyGILState_STATE gil = PyGILState_Ensure();
        Py_DECREF(exception);
        PyGILState_Release(gil);
    }

    // Raises the first failure, if there was one. With the GIL, once every
    // thread has ended.
    void raise_failure() {
        if (raised_ != nullptr) python::raise_failure(std::exchange(raised_, nullptr));
        if (failure_) std::rethrow_exception(failure_);
        if (code_ != KALVEN_OK) raise_engine_error(code_);
    }

private:
    const Formula& formula_;
    const RecordColumns& columns_;
    double* numbers_;
    std::uint8_t* kinds_;
    const Cells& cells_;
    const void* owner_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::mutex lock_;
    std::uint16_t code_ = KALVEN_OK;
    std::exception_ptr failure_;
    PyObject* raised_ = nullptr;
};

// This thread's part, on the engine's own instance: each block in the
// instance's turn with the cells installed for it, and a signal handled
// after it.
void run_on_engine_instance(const Instance& instance, RecordRun& run, std::size_t threads, Strings* strings) {
    std::vector<kalven_column> shifted;
    run.take_blocks(
        [&](std::size_t begin, std::size_t end) {
            PyObject* failure = nullptr;
            {
                const Instance::Turn turn(instance);
                CellReading reading(instance.engine(), run.cells(), run.owner());
                run.run_block(instance.engine(), begin, end, shifted, strings);
                failure = reading.take_failure();
            }
            if (failure != nullptr) run.fail_with(failure);
            const py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() != 0) {
                PyObject* type = nullptr;
                PyObject* value = nullptr;
                PyObject* traceback = nullptr;
                PyErr_Fetch(&type, &value, &traceback);
                PyErr_NormalizeException(&type, &value, &traceback);
                if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
                Py_XDECREF(type);
                Py_XDECREF(traceback);
                if (value != nullptr) run.fail_with(value);
            }
        },
        threads);
}

// An instance for another thread, with the engine's settings and function
// mode; none when no instance can be had. Made by the calling thread before
// any record runs: reading the settings takes the engine's instance in turn,
// and a thread that asked while the calling thread runs blocks of records on
// that instance, one right after the other, would wait for the last block.
std::unique_ptr<Instance> instance_like(const Instance& engine_instance, FunctionMode mode) {
    std::unique_ptr<Instance> own;
    try {
        own = std::make_unique<Instance>();
    } catch (const EngineError&) {
        return nullptr;  // no instance can be had
    }
    own->copy_settings(engine_instance);  // a profile's own included
    own->set_function_mode(mode);
    return own;
}

// Another thread's part, on an instance of its own.
void run_on_own_instance(const Instance& own, RecordRun& run, std::size_t threads, Strings* strings) noexcept {
    std::optional<PythonThread> python;
    try {
        if (run.cells().callable() != nullptr) python.emplace();
        CellReading reading(own.engine(), run.cells(), run.owner());
        std::vector<kalven_column> shifted;
        run.take_blocks(
            [&](std::size_t begin, std::size_t end) {
                run.run_block(own.engine(), begin, end, shifted, strings);
                if (PyObject* failure = reading.take_failure(); failure != nullptr) run.fail_with(failure);
            },
            threads);
    } catch (...) {
        run.fail();
    }
}

py::object steal(PyObject* object) {
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

}  // namespace

py::object run_records(const std::shared_ptr<Instance>& instance, const Formula& formula, const RecordColumns& columns,
                       int threads, const Cells& cells, const void* owner, bool texts) {
    if (threads < 1) throw py::value_error("threads is at least 1, not " + std::to_string(threads));
    const std::size_t count = columns.count();
    py::array_t<double> numbers(static_cast<py::ssize_t>(count));
    py::array_t<std::uint8_t> kinds(static_cast<py::ssize_t>(count));
    std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(threads), count / records_per_thread);
    if (wanted < 1 || formula.calls_random()) wanted = 1;
    std::vector<Strings> strings(texts ? wanted : 0);
    RecordRun run(formula, columns, count > 0 ? numbers.mutable_data() : nullptr,
                  count > 0 ? kinds.mutable_data() : nullptr, cells, owner);
    if (count > 0) {
        py::gil_scoped_release released;
        const FunctionMode mode = instance->function_mode();
        std::vector<std::unique_ptr<Instance>> owns;
        for (std::size_t t = 1; t < wanted; ++t) {
            std::unique_ptr<Instance> own = instance_like(*instance, mode);
            if (!own) break;  // the threads that have an instance take its share
            owns.push_back(std::move(own));
        }
        std::vector<std::jthread> others;  // after owns: joined before the instances go
        for (std::size_t t = 0; t < owns.size(); ++t) {
            try {
                others.emplace_back(run_on_own_instance, std::cref(*owns[t]), std::ref(run), wanted,
                                    texts ? &strings[t + 1] : nullptr);
            } catch (const std::system_error&) {
                break;  // no thread can be had: the others take its share
            }
        }
        try {
            run_on_engine_instance(*instance, run, wanted, texts ? &strings[0] : nullptr);
        } catch (...) {
            run.fail();
        }
        others.clear();  // joined
    }
    run.raise_failure();

    const py::object rows = py::module_::import("kalven._values").attr("Rows")(numbers, kinds);
    if (texts) {
        const std::uint16_t page = instance->code_page();
        py::array found = py::module_::import("numpy").attr("empty")(count, py::arg("dtype") = "O");
        auto** slots = static_cast<PyObject**>(found.mutable_data());
        for (Strings& s : strings) {
            for (auto& [record, text] : s.found) {
                PyObject* value = steal(decode_text(text, page)).release().ptr();
                Py_XDECREF(std::exchange(slots[record], value));
            }
        }
        rows.attr("texts") = found;
    }
    return rows;
}

}  // namespace kalven::python
