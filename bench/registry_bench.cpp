// Reading a large key by index, as the registry editor and the Explorer options do: the
// merged view over 100000 subkeys, against copying the same names out of a vector.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "simhost/registry/registry.h"

namespace {

constexpr int kSubkeys = 100000;

// Half the subkeys are the system's, half the user's, and every tenth is in both.
std::vector<std::string> Fill(sim::Registry& registry) {
  std::vector<std::string> names;
  registry.SetWritable(sim::RegistryView::System, true);
  for (int i = 0; i < kSubkeys; ++i) {
    std::string name = "Key" + std::to_string(i);
    bool system = i % 2 == 0 || i % 10 == 1;
    bool user = i % 2 == 1;
    if (system) registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::System, {"Big", name}}, nullptr);
    if (user) registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"Big", name}}, nullptr);
    names.push_back(name);
  }
  return names;
}

template <class F>
double Seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MergedEnumKey(benchmark::State& state) {
  sim::Sim host;
  sim::Registry& registry = host.area<sim::Registry>();
  std::vector<std::string> names = Fill(registry);
  RegistryKey big = 0;
  registry.Open(RegistryRootMerged, "Big", &big);
  char buffer[256];
  double measured = 0, reference = 0;
  for (auto _ : state) {
    double t = Seconds([&] {
      for (int i = 0; i < kSubkeys; ++i) {
        std::string_view name;
        registry.EnumKey(big, i, &name);
        std::memcpy(buffer, name.data(), name.size());
        benchmark::DoNotOptimize(buffer);
      }
    });
    state.SetIterationTime(t);
    measured += t;
    reference += Seconds([&] {
      for (const auto& n : names) {
        std::memcpy(buffer, n.data(), n.size());
        benchmark::DoNotOptimize(buffer);
      }
    });
  }
  state.counters["ratio"] = measured / reference;
  registry.Close(big);
}
BENCHMARK(MergedEnumKey)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
