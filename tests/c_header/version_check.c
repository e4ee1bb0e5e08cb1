/* The version macros of the public header, compiled as C99: the numbers work
 * in #if and, with the string, are the project version the build was given. */
#include <prncfg.h>
#include <stdio.h>
#include <string.h>

/* A host compares versions in the preprocessor; anything but an integer
 * constant fails here at compile time. */
#if PRNCFG_VERSION_MAJOR < 0 || PRNCFG_VERSION_MINOR < 0 || PRNCFG_VERSION_PATCH < 0
#error "version numbers must be non-negative integers"
#endif

#define STRINGIFY_(x) #x
#define STRINGIFY(x) STRINGIFY_(x)

static int failures = 0;

static void ExpectEqual(const char* what, const char* actual, const char* expected) {
  if (strcmp(actual, expected) != 0) {
    fprintf(stderr, "%s is \"%s\", expected \"%s\"\n", what, actual, expected);
    ++failures;
  }
}

int main(void) {
  const char* numbers = STRINGIFY(PRNCFG_VERSION_MAJOR) "." STRINGIFY(
      PRNCFG_VERSION_MINOR) "." STRINGIFY(PRNCFG_VERSION_PATCH);
  ExpectEqual("MAJOR.MINOR.PATCH", numbers, PRNCFG_PROJECT_VERSION);
  ExpectEqual("PRNCFG_VERSION_STRING", PRNCFG_VERSION_STRING, PRNCFG_PROJECT_VERSION);
  return failures == 0 ? 0 : 1;
}
