/*
 * Both functions copy what they need out of the Python arguments while they hold the GIL, release
 * it, make an engine instance of their own and put the clock around the loop alone, so setup and
 * teardown are not counted. The error code is declared outside the released scope and raised after
 * it, because a Python exception can be set only with the GIL held again.
 */
#include "c_interface_timing.h"

#include <chrono>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "kalven/kalven.h"
#include "python_values.h"

namespace kalven::python {

double time_c_interface(const py::list& formulas, int rounds) {
    std::vector<std::string> texts;
    texts.reserve(formulas.size());
    // Each text is copied out of its bytes object, so the timed loop touches no Python object.
    for (const py::handle f : formulas) texts.push_back(py::cast<py::bytes>(f));

    std::uint16_t code = KALVEN_OK;
    std::chrono::duration<double> elapsed{};
    {
        py::gil_scoped_release released;
        std::uint16_t handle = 0;
        code = CE16CREATEINSTANCE(&handle);
        if (code == KALVEN_OK) {
            kalven_value value;
            const auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < rounds; ++r) {
                for (const std::string& text : texts) kalven_evaluate(handle, text.c_str(), &value);
            }
            elapsed = std::chrono::steady_clock::now() - start;
            CE16DESTROYINSTANCE(handle);
        }
    }
    if (code != KALVEN_OK) raise_engine_error(code);
    return elapsed.count();
}

double time_c_rows(const py::bytes& formula, const py::list& columns, int rounds) {
    const std::string text = formula;
    std::vector<py::array_t<double, py::array::c_style>> arrays;
    std::vector<kalven_column> bound;
    std::size_t count = 0;
    for (const py::handle c : columns) {
        // ensure gives an empty array instead of throwing when it cannot convert. The arrays stay
        // in this vector until the return because bound holds bare pointers into their data.
        arrays.push_back(py::array_t<double, py::array::c_style>::ensure(c));
        if (!arrays.back()) throw py::type_error("a column is a float64 array");
        count = static_cast<std::size_t>(arrays.back().size());
        // The index is read before the push, so the first column is bound to 0, the second to 1.
        bound.push_back(
            kalven_column{static_cast<std::uint16_t>(bound.size()), arrays.back().data(), nullptr, nullptr});
    }
    std::vector<double> numbers(count);
    std::vector<std::uint8_t> kinds(count);
    std::uint16_t code = KALVEN_OK;
    std::chrono::duration<double> elapsed{};
    {
        py::gil_scoped_release released;
        std::uint16_t handle = 0;
        code = CE16CREATEINSTANCE(&handle);
        kalven_formula* f = nullptr;
        if (code == KALVEN_OK) code = kalven_compile(handle, text.c_str(), &f, nullptr);
        if (code == KALVEN_OK) {
            const auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < rounds && code == KALVEN_OK; ++r) {
                code = kalven_run_rows(handle, f, count, bound.data(), bound.size(), numbers.data(), kinds.data());
            }
            elapsed = std::chrono::steady_clock::now() - start;
        }
        kalven_formula_free(f);
        // A handle still 0 means that no instance was made; after a failed compile there is one to
        // destroy.
        if (handle != 0) CE16DESTROYINSTANCE(handle);
    }
    if (code != KALVEN_OK) raise_engine_error(code);
    return elapsed.count();
}

}  // namespace kalven::python
