// The formatting kernels, one value per iteration: each real field kind through formatRealTo
// and trimmedNumberTo, the integer field through formatIntTo, and the baseline's snprintf number
// texts for comparison.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "baseline_format.h"
#include "model/number_format.h"

namespace tav::bench {
namespace {

constexpr std::size_t kValueCount = 4096;  // a power of two: the index wraps with a mask

// A fixed xorshift sequence, so every run formats the same values.
uint64_t nextRandom(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Magnitudes from 1e-12 to 1e9, both signs, one value in sixteen an exact zero: the spread of
// displacements, velocities, accelerations and stresses in a report.
std::array<float, kValueCount> spreadReals() {
  std::array<float, kValueCount> values{};
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (float& value : values) {
    const uint64_t r = nextRandom(state);
    const double exponent = -12.0 + 21.0 * static_cast<double>(r >> 11) / 9007199254740992.0;
    value = (r & 15) == 0 ? 0.0f : static_cast<float>(std::pow(10.0, exponent));
    if ((r >> 4) & 1) value = -value;
  }
  return values;
}

// Node, element and step numbers of one to seven digits, a few negative.
std::array<int32_t, kValueCount> spreadIntegers() {
  std::array<int32_t, kValueCount> values{};
  uint64_t state = 0xD1B54A32D192ED03u;
  for (int32_t& value : values) {
    const uint64_t r = nextRandom(state);
    const auto magnitude = static_cast<int32_t>((r >> 8) % 10000000u);
    value = static_cast<int32_t>(magnitude >> ((r >> 40) % 20));
    if ((r & 31) == 0) value = -value;
  }
  return values;
}

const std::array<float, kValueCount>& reals() {
  static const std::array<float, kValueCount> values = spreadReals();
  return values;
}

void formatRealField(benchmark::State& state, FieldKind kind) {
  const auto& values = reals();
  char out[32];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatRealTo(out, values[i++ & (kValueCount - 1)], kind));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void trimmedNumber(benchmark::State& state, FieldKind kind) {
  const auto& values = reals();
  char out[kNumberTextLength];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(trimmedNumberTo(out, values[i++ & (kValueCount - 1)], kind));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void integerField(benchmark::State& state) {
  static const std::array<int32_t, kValueCount> values = spreadIntegers();
  char out[16];
  std::size_t i = 0;
  for (auto _ : state) {
    const int32_t n = values[i++ & (kValueCount - 1)];
    benchmark::DoNotOptimize(formatIntTo(out, n, digitWidth(n)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void baselineNumber(benchmark::State& state, BaselineField kind) {
  const auto& values = reals();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = baselineNumberText(values[i++ & (kValueCount - 1)], kind);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}

struct Kind {
  const char* name;
  FieldKind kind;
};

// Before timing anything: the baseline's snprintf texts and the program's own must agree on every
// value of the spread and on the values where the forms and the rounding change.
int countDisagreements() {
  std::vector<float> values(reals().begin(), reals().end());
  for (const float edge :
       {0.0f, -0.0f, 0.1f, 0.099999994f, 999999.5f, 0.0078125f, 1234567.0f, 12345678.0f, 9999999.5f,
        0.05f, -0.01f, 1e-45f, -3.4028235e38f, INFINITY, -INFINITY, NAN}) {
    values.push_back(edge);
  }
  const std::pair<FieldKind, BaselineField> pairs[] = {{FieldKind::G14_7, BaselineField::G14_7},
                                                       {FieldKind::PG14_6, BaselineField::PG14_6},
                                                       {FieldKind::F14_6, BaselineField::F14_6},
                                                       {FieldKind::PE14_6, BaselineField::PE14_6}};
  int disagreements = 0;
  for (const auto& [kind, baselineKind] : pairs) {
    for (const float x : values) {
      char out[kNumberTextLength];
      const std::string text(out, trimmedNumberTo(out, x, kind));
      const std::string expected = baselineNumberText(x, baselineKind);
      if (text != expected && ++disagreements <= 5) {
        std::fputs(("disagreement: " + text + " instead of " + expected + "\n").c_str(), stderr);
      }
    }
  }
  return disagreements;
}

constexpr Kind kKinds[] = {{"G14.7", FieldKind::G14_7},    {"1PG14.6", FieldKind::PG14_6},
                           {"F14.6", FieldKind::F14_6},    {"1PE14.6", FieldKind::PE14_6},
                           {"1PE10.3", FieldKind::PE10_3}, {"1PE16.6", FieldKind::PE16_6}};

void registerKernels() {
  for (const Kind& k : kKinds) {
    benchmark::RegisterBenchmark((std::string("formatRealTo/") + k.name).c_str(), formatRealField,
                                 k.kind);
  }
  for (const Kind& k : kKinds) {
    benchmark::RegisterBenchmark((std::string("trimmedNumberTo/") + k.name).c_str(), trimmedNumber,
                                 k.kind);
  }
  benchmark::RegisterBenchmark("formatIntTo/digitWidth", integerField);
  benchmark::RegisterBenchmark("baseline_snprintf/G14.7", baselineNumber, BaselineField::G14_7);
  benchmark::RegisterBenchmark("baseline_snprintf/1PG14.6", baselineNumber, BaselineField::PG14_6);
}

}  // namespace
}  // namespace tav::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (tav::bench::countDisagreements() != 0) return 1;
  tav::bench::registerKernels();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
