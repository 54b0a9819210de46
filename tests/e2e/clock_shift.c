/* Preloaded into the processes a test starts: the wall clock of the one
 * whose command line names the program CLOCK_SHIFT_PROGRAM (all, when unset)
 * moved ahead by the seconds written in the file CLOCK_SHIFT_FILE names, its
 * monotonic clock left alone, as a machine waking from sleep sees them.
 * Only the wall clock's three ways in are touched; threads, waits and timers
 * are not. */
#define _GNU_SOURCE
#include <ctype.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/time.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static clock_gettime_fn real_clock_gettime(void) {
  static clock_gettime_fn real;
  if (!real) real = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
  return real;
}

static int moved = 1;

/* Under Wine a Windows program's command line is its loader's: "wine
 * Z:\...\tor.exe ...". Decided as the process starts, before Wine touches it. */
__attribute__((constructor)) static void choose(void) {
  const char* program = getenv("CLOCK_SHIFT_PROGRAM");
  if (!program || !*program) return;
  char line[4096];
  const int fd = open("/proc/self/cmdline", O_RDONLY);
  const ssize_t n = fd < 0 ? 0 : read(fd, line, sizeof line - 1);
  if (fd >= 0) close(fd);
  for (ssize_t i = 0; i < n; ++i) line[i] = line[i] ? (char)tolower((unsigned char)line[i]) : ' ';
  line[n > 0 ? n : 0] = 0;
  char wanted[256];
  snprintf(wanted, sizeof wanted, "\\%s", program);
  for (char* c = wanted; *c; ++c) *c = (char)tolower((unsigned char)*c);
  moved = strstr(line, wanted) != NULL;
}

/* Read again at most once a second of the monotonic clock. */
static long shift_seconds(void) {
  static long shift;
  if (!moved) return 0;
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

#if defined(__i386__)
/* 32-bit Wine asks glibc's 64-bit-time entry points. */
struct timespec64 {
  long long tv_sec;
  long tv_nsec;
  long padding;
};
struct timeval64 {
  long long tv_sec;
  long long tv_usec;
};
typedef int (*clock_gettime64_fn)(clockid_t, struct timespec64*);

int __clock_gettime64(clockid_t id, struct timespec64* ts) {
  static clock_gettime64_fn real;
  if (!real) real = (clock_gettime64_fn)dlsym(RTLD_NEXT, "__clock_gettime64");
  const int result = real(id, ts);
  if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) ts->tv_sec += shift_seconds();
  return result;
}

int __gettimeofday64(struct timeval64* tv, void* tz) {
  (void)tz;
  struct timespec64 ts;
  __clock_gettime64(CLOCK_REALTIME, &ts);
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  return 0;
}
#endif
