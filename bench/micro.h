// Micro-benchmarks: software operations beside the hardware double
// operation, registered as BM_soft_<op> and BM_hard_<op>.
#pragma once

namespace bench {
void register_micro_benchmarks();
}
