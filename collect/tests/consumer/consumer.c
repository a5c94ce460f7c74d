/* A program that uses the installed GATHRA as a host does: it calls the
 * handouts dialog and prints the layout chosen. */
#include <gathra/gathra.h>
#include <stdio.h>

int main(void) {
    printf("%u\n", (unsigned)SHOWCCDIALOG(3, "Pictor - TALK.PRE", 0));
    return 0;
}
