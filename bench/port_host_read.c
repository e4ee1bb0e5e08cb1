/*
 * A plain C host of libprncfg and libprncfg-port: opens URI, reads switches
 * 1 to 8 RUNS times and prints the median time of one read in microseconds.
 * bench/python_read.sh sets it beside the Python binding doing the same, so
 * that the difference is the binding's cost per call.
 *
 *   prncfg_port_host_read URI [RUNS]
 */
#include <prncfg.h>
#include <prncfg_port.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s URI [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? atoi(argv[2]) : 200;
  if (runs < 1) return 2;
  PrncfgPort* port = NULL;
  char message[256];
  if (PrncfgPortOpen(argv[1], 2000, &port, message, sizeof message) != PRNCFG_OK) {
    fprintf(stderr, "%s\n", message);
    return 1;
  }
  EngineHandle engine = Initialize(PrncfgPortRecord(port));
  double* times = malloc(sizeof *times * (size_t)runs);
  int status = engine != NULL && times != NULL ? 0 : 1;
  for (int run = 0; run < runs && status == 0; ++run) {
    MemorySwitchRecord records[8];
    for (int i = 0; i < 8; ++i) records[i].number = (uint8_t)(i + 1);
    const double start = Now();
    const int32_t result = GetMemorySwitchSettings(engine, 8, records);
    times[run] = Now() - start;
    if (result != PRNCFG_OK) {
      fprintf(stderr, "read failed: %d\n", (int)result);
      status = 1;
    }
  }
  if (status == 0) {
    qsort(times, (size_t)runs, sizeof *times, Compare);
    printf("%.1f\n", times[runs / 2]);
  }
  free(times);
  Finalize(&engine);
  PrncfgPortClose(&port);
  return status;
}
