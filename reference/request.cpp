/*
 * Takes one formula from text to result text, stopping if it does not compile.
 */
#include "reference/request.h"

#include "base/instance.h"
#include "engine/request.h"
#include "reference/upper_case.h"

std::uint16_t kalven::reference::calculate(Instance& in, char* formula, char* result) {
    upper_case_in_place(formula, in.national.code_page);
    // On failure result stays unwritten, but formula is already upper-cased.
    if (const std::uint16_t code = compile_request(in, formula); code != result_success) return code;
    evaluate_request(in);
    write_result_text(in, result);
    return result_success;
}
