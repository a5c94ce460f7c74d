#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cells.h"
#include "code_page.h"
#include "outcome.h"
#include "python_values.h"

namespace kalven::python {
namespace {

// The formulas of a batch, converted, and what each gave. Made and
// destroyed with the GIL.
struct Batch {
    explicit Batch(const Cells& c) : cells(c) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() {
        for (PyObject* f : cell_failures) Py_XDECREF(f);
    }

    const Cells& cells;
    std::string texts;                  // every formula text, one after the other
    std::vector<std::size_t> starts;    // formula i is texts[starts[i], starts[i + 1])
    std::vector<unsigned char> to_run;  // 0: its outcome is known already
    std::vector<Outcome> outcomes;
    std::vector<PyObject*> cell_failures;  // what the cells callable raised for formula i (owned), or nullptr
    std::size_t chunk = 1;                 // formulas a thread takes at a time
    std::atomic<std::size_t> next{0};      // the first formula no thread has taken
    std::atomic<bool> stopped{false};      // the cells callable raised KeyboardInterrupt or the like
    std::mutex failure_lock;
    std::exception_ptr failure;  // the first exception a thread met

    std::size_t size() const { return outcomes.size(); }
    std::string_view text(std::size_t i) const {
        return std::string_view(texts).substr(starts[i], starts[i + 1] - starts[i]);
    }
};

// Runs the formulas [begin, end) with the cells read through `reading`.
void run_chunk(const Instance& instance, CellReading& reading, Batch& batch, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end && !batch.stopped.load(std::memory_order_relaxed); ++i) {
        if (!batch.to_run[i]) continue;
        batch.outcomes[i] = evaluate(instance.engine(), batch.text(i));
        batch.cell_failures[i] = reading.take_failure();
    }
}

// Runs chunks of the batch on one instance until none is left. The
// caller's instance (`shared`), which other calls may use meanwhile, is
// taken in turn for each chunk; an instance of the batch's own for all of
// them, on a thread that reads a callable's cells with a Python thread
// state of its own.
void work(const Instance& instance, Batch& batch, bool shared) noexcept {
    try {
        std::optional<PythonThread> python;
        std::optional<CellReading> own_reading;
        if (!shared) {
            if (batch.cells.callable() != nullptr) python.emplace();
            own_reading.emplace(instance.engine(), batch.cells, &batch.stopped);
        }
        for (;;) {
            const std::size_t begin = batch.next.fetch_add(batch.chunk);
            if (begin >= batch.size() || batch.stopped.load(std::memory_order_relaxed)) return;
            const std::size_t end = std::min(batch.size(), begin + batch.chunk);
            if (shared) {
                const Instance::Turn turn(instance);
                CellReading reading(instance.engine(), batch.cells, &batch.stopped);
                run_chunk(instance, reading, batch, begin, end);
            } else {
                run_chunk(instance, *own_reading, batch, begin, end);
            }
        }
    } catch (...) {
        const std::lock_guard<std::mutex> lock(batch.failure_lock);
        if (!batch.failure) batch.failure = std::current_exception();
        batch.next = batch.size();
    }
}

// Runs the batch on `threads` threads: this one and threads - 1 others.
void run(const std::shared_ptr<Instance>& instance, Batch& batch, std::size_t threads) {
    std::vector<std::unique_ptr<Instance>> others;
    for (std::size_t t = 1; t < threads; ++t) {
        others.push_back(std::make_unique<Instance>());
        others.back()->copy_settings(*instance);  // a profile's own included
    }
    std::vector<std::jthread> workers;
    for (const std::unique_ptr<Instance>& other : others) {
        try {
            workers.emplace_back([&batch, &other] { work(*other, batch, false); });
        } catch (const std::system_error&) {
            break;  // the threads there are take the rest
        }
    }
    work(*instance, batch, true);
    for (std::jthread& w : workers) w.join();
    if (batch.failure) std::rethrow_exception(batch.failure);
}

}  // namespace

py::list run_batch(const std::shared_ptr<Instance>& instance, py::handle formulas, int threads, const Cells& cells) {
    if (threads < 1) throw py::value_error("threads is at least 1, not " + std::to_string(threads));
    const py::tuple items = py::reinterpret_steal<py::tuple>(PySequence_Tuple(formulas.ptr()));
    if (!items) throw py::error_already_set();
    const std::size_t n = items.size();

    Batch batch(cells);
    batch.starts.reserve(n + 1);
    batch.to_run.assign(n, 1);
    batch.outcomes.resize(n);
    batch.cell_failures.assign(n, nullptr);
    batch.texts.reserve(n * 16);
    for (std::size_t i = 0; i < n; ++i) {
        batch.starts.push_back(batch.texts.size());
        FormulaBytes bytes;
        UnwritableCharacter failure;
        if (encode_formula(PyTuple_GET_ITEM(items.ptr(), i), instance->code_page(), bytes, failure)) {
            batch.texts += bytes.view();
        } else {
            batch.outcomes[i] = unwritable(failure);
            batch.to_run[i] = 0;
        }
    }
    batch.starts.push_back(batch.texts.size());

    const std::size_t wanted = static_cast<std::size_t>(threads);
    batch.chunk = wanted == 1 ? std::max<std::size_t>(n, 1) : std::clamp<std::size_t>(n / (wanted * 8), 1, 1024);
    const std::size_t chunks = (n + batch.chunk - 1) / batch.chunk;
    {
        py::gil_scoped_release released;
        run(instance, batch, std::max<std::size_t>(1, std::min(wanted, chunks)));
    }

    if (batch.stopped) {
        for (PyObject*& f : batch.cell_failures) {
            if (f != nullptr && !PyErr_GivenExceptionMatches(f, PyExc_Exception))
                raise_failure(std::exchange(f, nullptr));
        }
    }

    py::list values(n);
    const std::uint16_t page = instance->code_page();
    for (std::size_t i = 0; i < n; ++i) {
        const Outcome& o = batch.outcomes[i];
        PyObject* value = batch.cell_failures[i] != nullptr    ? std::exchange(batch.cell_failures[i], nullptr)
                          : o.status == Outcome::Status::value ? value_object(o, page)
                                                               : error_object(o, PyTuple_GET_ITEM(items.ptr(), i));
        if (value == nullptr) throw py::error_already_set();
        PyList_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(i), value);
    }
    return values;
}

}  // namespace kalven::python
