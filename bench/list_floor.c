/* qvu_list_floor DIR [RUNS]: the least a program does to find the saves of
 * a folder, for the picker's figures beside it: opendir, readdir to the
 * end, a name kept when it ends in ".sav" in either case; no stat, no sort.
 * Prints the fastest and the median time of one pass in milliseconds and
 * the names found, as qvu_pick_listing does. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: qvu_list_floor DIR [RUNS]\n");
    return 1;
  }
  int runs = argc == 3 ? atoi(argv[2]) : 1;
  if (runs < 1) runs = 1;
  double* times = malloc(sizeof *times * (size_t)runs);
  char** names = malloc(sizeof *names * 500);
  size_t found = 0;
  if (!times || !names) return 1;
  for (int run = 0; run < runs; ++run) {
    const double start = now_ms();
    DIR* dir = opendir(argv[1]);
    if (!dir) {
      perror(argv[1]);
      return 1;
    }
    for (size_t i = 0; i < found; ++i) free(names[i]);
    found = 0;
    const struct dirent* entry;
    while (found < 500 && (entry = readdir(dir)) != NULL) {
      const size_t length = strlen(entry->d_name);
      if (entry->d_name[0] != '.' && length >= 4 &&
          strcasecmp(entry->d_name + length - 4, ".sav") == 0)
        names[found++] = strdup(entry->d_name);
    }
    closedir(dir);
    times[run] = now_ms() - start;
  }
  qsort(times, (size_t)runs, sizeof *times, compare);
  printf("min_ms=%.3f median_ms=%.3f found=%zu\n", times[0], times[runs / 2], found);
  return 0;
}
