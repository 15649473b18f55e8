// A binary value as the value dialog shows it and reads it back: its bytes turned into
// the dialog's "%02x" pairs joined by commas (through the host's formatter, a run of
// bytes at a time) and parsed back into bytes.  The reference is a plain table-driven
// hexadecimal encode and decode loop over the same bytes.  Both are linear; "ratio" is
// the dialog's time over the reference's and should stay flat from 4 KB to 1 MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "host/regedit.h"
#include "regedit/regedit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<unsigned char> RandomBytes(size_t n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::vector<unsigned char> bytes(n);
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  return bytes;
}

int Nibble(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The reference: the same text shape, encoded and decoded with no checks beyond pairs.
size_t Reference(const std::vector<unsigned char>& bytes, std::string& text, std::vector<unsigned char>& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  text.clear();
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ',';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  size_t n = 0;
  for (size_t i = 0; i + 1 < text.size(); i += 3)
    out[n++] = static_cast<unsigned char>(Nibble(text[i]) * 16 + Nibble(text[i + 1]));
  return n;
}

void BinaryText(benchmark::State& state) {
  sim::Sim host;
  zolbench::StartWithFrame(host, "Registry Editor");
  RegeditView view{};
  view.registryHandle = zolzu2::Session();
  const auto bytes = RandomBytes(static_cast<size_t>(state.range(0)));
  std::vector<unsigned char> out(bytes.size() * 2 + 1);
  std::string text;
  double measured = 0, reference = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    text.clear();
    zolzu2::RegeditValueText(view, RegistryBinary, bytes.data(), static_cast<int32_t>(bytes.size()), text);
    const int32_t n = zolzu2::RegeditParseBinaryText(text.data(), static_cast<int32_t>(text.size()), out.data());
    const double t = Since(start);
    measured += t;
    state.SetIterationTime(t);
    if (n != static_cast<int32_t>(bytes.size())) state.SkipWithError("the text did not read back");
    start = Clock::now();
    benchmark::DoNotOptimize(Reference(bytes, text, out));
    reference += Since(start);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.counters["ratio"] = measured / reference;
}
BENCHMARK(BinaryText)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
