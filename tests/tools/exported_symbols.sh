#!/usr/bin/env bash
# The library exports its five entry points and the message hook under the
# version node KALVEN_1, the calls added since under KALVEN_1.1 and
# KALVEN_1.2, and nothing else.
set -euo pipefail
library=$1
actual=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TtDdBbRrVvWwi]$/ {print $3}' | sort)
expected=$( (printf '%s@@KALVEN_1\n' CE16CALCNOW CE16CREATEINSTANCE CE16DESTROYINSTANCE CEHANDLEWM_WININICHANGE WEP \
               kalven_set_message_handler
             printf '%s@@KALVEN_1.1\n' kalven_result_text kalven_version kalven_evaluate kalven_diagnose \
               kalven_bytecode kalven_settings kalven_set_settings kalven_read_profile kalven_function_count \
               kalven_function_info kalven_set_cell_reader
             printf '%s@@KALVEN_1.2\n' kalven_function_mode kalven_set_function_mode kalven_seed_random \
               kalven_hint kalven_from_utf8 kalven_to_utf8 kalven_copy_settings \
               kalven_define_name kalven_sheet_create kalven_sheet_free kalven_sheet_enter \
               kalven_sheet_set_number kalven_sheet_set_string kalven_sheet_set_formula kalven_sheet_clear \
               kalven_sheet_value kalven_sheet_formula_text kalven_sheet_diagnosis kalven_sheet_begin \
               kalven_sheet_commit kalven_sheet_define_name kalven_sheet_set_function_mode kalven_sheet_cycles \
               kalven_sheet_read_csv kalven_sheet_write_csv kalven_sheet_extent \
               kalven_compile kalven_compile_at kalven_formula_free kalven_formula_references kalven_formula_bytecode kalven_formula_calls_random kalven_run kalven_run_rows kalven_run_rows_with_texts) | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ:"; diff <(echo "$expected") <(echo "$actual") || true; exit 1
fi
soname=$(readelf -d "$library" | sed -n 's/.*SONAME.*\[\(.*\)\].*/\1/p')
[ "$soname" = libkalven.so.1 ] || { echo "SONAME is $soname"; exit 1; }
echo "exports, version nodes and SONAME as expected"
