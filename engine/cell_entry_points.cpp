// The entry point that gives an instance the host's cells: the reader that
// cell and range references read their values from.
#include "engine/instance.h"
#include "engine/request.h"
#include "kalven/kalven.h"

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_set_cell_reader(uint16_t handle, kalven_cell_reader reader, void* context) {
    Instance* in = requested_instance(handle);
    if (in == nullptr) return result_no_instance;
    return run_in_frame(in, handle, Ordinal::set_cell_reader, [reader, context](Instance* selected) -> std::uint16_t {
        selected->evaluation.cells = reader != nullptr ? CellSource{reader, context} : CellSource{nullptr, nullptr};
        return result_success;
    });
}

}  // extern "C"
