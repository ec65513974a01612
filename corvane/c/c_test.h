/* What the C tests of the C interface share: checks that name the failing line and its values
 * and let the test go on, waits that poll a counter the callbacks bump (ending as soon as it
 * is reached; the timeout only bounds a failing test), and the few system calls they need.
 * C11 with POSIX or Win32; no C++ anywhere. */
#ifndef CORVANE_C_C_TEST_H
#define CORVANE_C_C_TEST_H

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvane/c/corvane.h"

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

static int test_failures = 0;

static inline void test_failed(const char* file, int line, const char* what) {
  fprintf(stderr, "%s:%d: FAILED: %s\n", file, line, what);
  fflush(stderr);
  ++test_failures;
}

#define CHECK(condition) ((condition) ? (void)0 : test_failed(__FILE__, __LINE__, #condition))

/* Compares two integers; a failure prints both, with their result names. */
#define CHECK_EQ(got, want) \
  check_eq_at(__FILE__, __LINE__, #got, (long long)(got), (long long)(want))
static inline void check_eq_at(const char* file, int line, const char* what, long long got,
                        long long want) {
  if (got == want) return;
  char text[512];
  snprintf(text, sizeof text, "%s is %lld (%s), expected %lld (%s)", what, got,
           corvane_result_name((int32_t)got), want, corvane_result_name((int32_t)want));
  test_failed(file, line, text);
}

/* A UTF-16 literal and its length in units, as two arguments. */
#define U16(literal) (const uint16_t*)(literal), (sizeof(literal) / sizeof(uint16_t) - 1)
/* A UTF-8 literal and its length in bytes. */
#define U8(literal) (literal), (sizeof(literal) - 1)

static inline void sleep_ms(unsigned ms) {
#if defined(_WIN32)
  Sleep(ms);
#else
  struct timespec pause = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
#endif
}

/* Waits until *counter reaches at_least; 0 when 20 s passed first. */
static inline int wait_for(atomic_int* counter, int at_least) {
  for (int waited = 0; waited < 20000; ++waited) {
    if (atomic_load(counter) >= at_least) return 1;
    sleep_ms(1);
  }
  return atomic_load(counter) >= at_least;
}

static inline void set_env(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

/* A folder `name` in the current folder (made if missing), written to `path`. */
static inline void make_folder(char* path, size_t capacity, const char* name) {
#if defined(_WIN32)
  CHECK(_getcwd(path, (int)capacity) != NULL);
  strncat(path, "\\", capacity - strlen(path) - 1);
  strncat(path, name, capacity - strlen(path) - 1);
  _mkdir(path);
#else
  CHECK(getcwd(path, capacity) != NULL);
  strncat(path, "/", capacity - strlen(path) - 1);
  strncat(path, name, capacity - strlen(path) - 1);
  mkdir(path, 0777);
#endif
}

/* Whether the string handle holds exactly the UTF-8 text `want`; releases the handle. */
static inline int take_utf8_equal(corvane_string* string, const char* want) {
  const char* text = NULL;
  size_t length = 0;
  int equal = string != NULL && corvane_string_utf8(&text, &length, string) == CORVANE_OK &&
              length == strlen(want) && memcmp(text, want, length) == 0;
  if (!equal) {
    fprintf(stderr, "  text \"%.*s\", expected \"%s\"\n", (int)length, text ? text : "", want);
  }
  corvane_string_release(string);
  return equal;
}

/* Whether UTF-16 units (from a callback) hold the ASCII text `want`. */
static inline int units_equal_ascii(const uint16_t* units, size_t length, const char* want) {
  if (units == NULL || length != strlen(want)) return 0;
  for (size_t i = 0; i < length; ++i) {
    if (units[i] != (uint16_t)(unsigned char)want[i]) return 0;
  }
  return 1;
}

static inline int test_result(const char* name) {
  if (test_failures == 0) {
    printf("%s: every check passed\n", name);
    return 0;
  }
  printf("%s: %d checks failed\n", name, test_failures);
  return 1;
}

#endif /* CORVANE_C_C_TEST_H */
