// Inflating and parsing the packed skin, as the program does at start-up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "skin/skin.h"

namespace {

std::vector<std::uint8_t> skinBytes;

void BM_LoadSkin(benchmark::State& state) {
  for (auto _ : state) {
    auto skin = skin::loadSkin(skinBytes.data(), skinBytes.size());
    if (!skin) {
      state.SkipWithError("loadSkin refused the skin");
      break;
    }
    benchmark::DoNotOptimize(skin);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(skinBytes.size()));
}
BENCHMARK(BM_LoadSkin)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  const char* path = std::getenv("QUENVAR_SKIN_BIN");
  if (!path) {
    std::fprintf(stderr, "QUENVAR_SKIN_BIN is not set\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  skinBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (skinBytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
