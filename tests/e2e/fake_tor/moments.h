// Moments a stand-in notes for the benchmarks, in milliseconds of the
// performance counter, which every process of the Wine session shares.
#pragma once

#include <windows.h>

#include <cstdio>

#include "tests/e2e/fake_tor/play_file.h"

namespace fake_tor {

inline long long now_ms() {
  LARGE_INTEGER freq, count;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&count);
  return static_cast<long long>(1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(freq.QuadPart));
}

// Now, into the file of that name beside this program; only the first time.
inline void record_moment(const wchar_t* name) {
  char line[64];
  const int n = snprintf(line, sizeof line, "%lld\r\n", now_ms());
  HANDLE f = CreateFileW(beside_self(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(f, line, static_cast<DWORD>(n), &put, nullptr);
  CloseHandle(f);
}

}  // namespace fake_tor
