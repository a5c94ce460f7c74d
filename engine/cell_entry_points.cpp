// The entry point that gives an instance the host's cells: the reader that
// cell and range references read their values from.
#include "base/instance.h"
#include "engine/request.h"
#include "kalven/kalven.h"

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_set_cell_reader(uint16_t handle, kalven_cell_reader reader, void* context) {
    return run_on_instance(handle, [reader, context](Instance& in) -> std::uint16_t {
        in.evaluation.cells = reader != nullptr ? CellSource{reader, context} : CellSource{nullptr, nullptr};
        return result_success;
    });
}

}  // extern "C"
