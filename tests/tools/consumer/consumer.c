/* A C11 program that uses the installed engine through kalven.h: the
 * version it was built with and the one it runs on, a typed value, and a
 * diagnosis. */
#include <kalven/kalven.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    uint16_t handle;
    kalven_value value;
    kalven_diagnosis diagnosis;
    if (CE16CREATEINSTANCE(&handle) != KALVEN_OK) return 1;
    if (strcmp(kalven_version(), KALVEN_VERSION) != 0) return 2;
    if (kalven_evaluate(handle, "@SUM(2,3)*1.5", &value) != KALVEN_OK || value.kind != KALVEN_NUMBER) return 3;
    if (kalven_diagnose(handle, "+1+*2", &diagnosis) != KALVEN_NOT_A_FORMULA) return 4;
    printf("%s %s %g %u %s\n", kalven_version(), value.text, value.number, (unsigned)diagnosis.offset,
           diagnosis.reason);
    CE16DESTROYINSTANCE(handle);
    return 0;
}
