/* What the profile reading at load reports waits for the first call into the
 * library, and goes to the message handler installed by then, else to
 * standard error. A program of its own in C: the library reads the profile
 * (KALVEN_PROFILE, a file with a bad line) before main runs.
 *
 *   load_messages_test handler PROFILE   a handler installed first gets the report
 *   load_messages_test stderr PROFILE    without one, the first call writes it */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kalven/kalven.h"

static int failures = 0;

static void expect(int holds, const char* what) {
    if (!holds) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

struct received {
    int count;
    unsigned alarm, style;
    char text[512];
    char caption[64];
};

static void receive(uint16_t alarm, uint16_t style, const char* text, const char* caption, void* context) {
    struct received* r = context;
    if (r->count++ == 0) {
        r->alarm = alarm;
        r->style = style;
        snprintf(r->text, sizeof r->text, "%s", text);
        snprintf(r->caption, sizeof r->caption, "%s", caption);
    }
}

/* The settings read at load hold: the profile's decimal comma. */
static void expect_profile_read(uint16_t handle) {
    kalven_value v;
    expect(kalven_evaluate(handle, "+10/4", &v) == KALVEN_OK && strcmp(v.text, "2,5") == 0,
           "the profile's decimal comma is read at load");
}

static int with_handler(const char* report) {
    struct received r = {0};
    kalven_set_message_handler(receive, &r);
    expect(r.count == 1, "installing the first handler delivers the one report");
    expect(strcmp(r.caption, "kalven") == 0, "the caption is kalven");
    expect(r.alarm == 0 && r.style == 0x20, "a warning");
    expect(strcmp(r.text, report) == 0, "the text is FILE:LINE: PROBLEM");
    uint16_t handle = 0;
    expect(CE16CREATEINSTANCE(&handle) == KALVEN_OK, "an instance");
    expect_profile_read(handle);
    expect(r.count == 1, "the report is given once");
    CE16DESTROYINSTANCE(handle);
    kalven_set_message_handler(NULL, NULL);
    if (r.count != 1) printf("received %d messages, the first: %s: %s\n", r.count, r.caption, r.text);
    return failures;
}

static int on_stderr(const char* report) {
    char name[] = "/tmp/kalven-load-messages-XXXXXX";
    const int capture = mkstemp(name);
    const int saved = dup(2);
    fflush(stderr);
    dup2(capture, 2);
    uint16_t handle = 0;
    const uint16_t created = CE16CREATEINSTANCE(&handle);
    uint16_t second = 0;
    CE16CREATEINSTANCE(&second);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char written[1024] = {0};
    FILE* f = fopen(name, "r");
    const size_t n = f ? fread(written, 1, sizeof written - 1, f) : 0;
    if (f) fclose(f);
    unlink(name);
    close(capture);
    written[n] = '\0';
    expect(created == KALVEN_OK, "an instance");
    char line[600];
    snprintf(line, sizeof line, "kalven: %s\n", report);
    expect(strcmp(written, line) == 0, "the first call writes the report once, as the line of old");
    if (strcmp(written, line) != 0) printf("standard error had: [%s]\nexpected: [%s]\n", written, line);
    expect_profile_read(handle);
    CE16DESTROYINSTANCE(handle);
    CE16DESTROYINSTANCE(second);
    return failures;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char report[512];
    snprintf(report, sizeof report, "%s:4: not a setting (KEY=VALUE), a [SECTION] or a ; comment; line ignored",
             argv[2]);
    const int failed = strcmp(argv[1], "handler") == 0 ? with_handler(report) : on_stderr(report);
    if (failed == 0) printf("1 passed, 0 failed\n");
    return failed == 0 ? 0 : 1;
}
