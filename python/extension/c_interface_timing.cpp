/*
 * Copies the formulas into native strings, then times repeated evaluation of them on one engine
 * instance with the GIL released; creating and destroying the instance stay outside the measured
 * span.
 */
#include "c_interface_timing.h"

#include <chrono>
#include <string>
#include <vector>

#include "kalven/kalven.h"
#include "python_values.h"

namespace kalven::python {

double time_c_interface(const py::list& formulas, int rounds) {
    std::vector<std::string> texts;
    texts.reserve(formulas.size());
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
                // The status of each call is not looked at, so a formula that fails is timed too.
                for (const std::string& text : texts) kalven_evaluate(handle, text.c_str(), &value);
            }
            elapsed = std::chrono::steady_clock::now() - start;
            CE16DESTROYINSTANCE(handle);
        }
    }
    // Raised only here, after the block has ended and the GIL is held again.
    if (code != KALVEN_OK) raise_engine_error(code);
    return elapsed.count();
}

}  // namespace kalven::python
