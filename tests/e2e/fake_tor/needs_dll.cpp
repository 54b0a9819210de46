// Stand-in for a relay client copied out of its folder without its DLLs: it
// imports from tordep.dll, which the tests leave out, so the loader ends it.
// Given the DLL, it plays its ports as client_play.h says.
#include "tests/e2e/fake_tor/client_play.h"

extern "C" __declspec(dllimport) int tordep_ready();

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  if (tordep_ready() != 1) return 2;
  return fake_tor::serve_until_ended();
}
