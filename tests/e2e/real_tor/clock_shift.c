/* Preloaded into the Linux tor: its wall clock moved ahead by the seconds
 * written in the file CLOCK_SHIFT_FILE names, its monotonic clock left alone,
 * as a machine waking from sleep sees them. Only the wall clock's three ways
 * in are touched; threads, waits and timers are not. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static clock_gettime_fn real_clock_gettime(void) {
  static clock_gettime_fn real;
  if (!real) real = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
  return real;
}

/* Read again at most once a second of the monotonic clock. */
static long shift_seconds(void) {
  static long shift;
  static time_t read_at = -1;
  struct timespec now;
  real_clock_gettime()(CLOCK_MONOTONIC_COARSE, &now);
  if (now.tv_sec != read_at) {
    read_at = now.tv_sec;
    const char* path = getenv("CLOCK_SHIFT_FILE");
    FILE* file = path ? fopen(path, "r") : NULL;
    long seconds = 0;
    if (file) {
      if (fscanf(file, "%ld", &seconds) == 1) shift = seconds;
      fclose(file);
    }
  }
  return shift;
}

int clock_gettime(clockid_t id, struct timespec* ts) {
  const int result = real_clock_gettime()(id, ts);
  if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) ts->tv_sec += shift_seconds();
  return result;
}

int gettimeofday(struct timeval* tv, void* tz) {
  (void)tz;
  if (!tv) return 0;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  return 0;
}

time_t time(time_t* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out) *out = ts.tv_sec;
  return ts.tv_sec;
}
