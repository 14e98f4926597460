// The response spectra's speed: whole spectra per second (100 periods from 0.02 to 10 s, 5 %
// damping, 4,001 steps of 0.01 s) on one thread and on two, each thread computing whole spectra
// of its own records, for smooth floor records and for rough ones (a floor record plus an input
// alternating every step); and how often a step is searched inside, in how many parts.
// Usage: spectra_speed [--spectra N] [--channels C] [--rough]
//   (N spectra per thread, C histories per bank; --rough: the rough records only)

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "spectra/oscillators.h"

namespace tav::bench {
namespace {

constexpr double kDt = 0.01;
constexpr int kSteps = 4001;

// A floor's record: ground noise filtered by a storey of 0.4 s and 5 % damping (its absolute
// acceleration), so the spectra have a sharp peak like real floor spectra.
std::vector<double> floorRecord(unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  const double w = 2 * 3.141592653589793 / 0.4;
  const double h = kDt / 20;
  double u = 0.0;
  double v = 0.0;
  std::vector<double> record;
  for (int i = 0; i < kSteps; ++i) {
    const double ground = noise(random) * std::min(1.0, i / 300.0);
    for (int j = 0; j < 20; ++j) {
      const double a = -ground - 2 * 0.05 * w * v - w * w * u;
      v += h * a;
      u += h * v;
    }
    record.push_back(-(2 * 0.05 * w * v + w * w * u));
  }
  return record;
}

// A floor record plus an input alternating +-1 every step: content at the Nyquist frequency.
std::vector<double> roughRecord(unsigned seed) {
  std::vector<double> record = floorRecord(seed);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] += i % 2 == 0 ? 1.0 : -1.0;
  return record;
}

struct Work {
  int64_t searched = 0;
  int64_t intervals = 0;
  int64_t oscillatorSteps = 0;
  double checksum = 0.0;
};

// `count` spectra, `channels` records at a time through one bank.
Work runSpectra(int count, int channels, unsigned seed, bool rough) {
  const std::vector<double> periods = logSpacedPeriods(0.02, 10.0, 100);
  const std::vector<double> dampings = {0.05};
  std::vector<std::vector<double>> records;
  for (int c = 0; c < channels; ++c)
    records.push_back(rough ? roughRecord(seed + static_cast<unsigned>(c))
                            : floorRecord(seed + static_cast<unsigned>(c)));
  Work work;
  std::vector<double> inputs(static_cast<std::size_t>(channels));
  // The coefficients are worked out once, as a run does for all its histories.
  const OscillatorBank atRest =
      makeOscillatorBank(kDt, periods, dampings, static_cast<std::size_t>(channels));
  for (int done = 0; done < count; done += channels) {
    OscillatorBank bank = atRest;
    for (int i = 0; i < kSteps; ++i) {
      for (std::size_t c = 0; c < inputs.size(); ++c) {
        inputs[c] = records[c][static_cast<std::size_t>(i)];
      }
      advanceOscillators(bank, inputs);
    }
    settleOscillators(bank);
    work.searched += bank.searched;
    work.intervals += bank.intervals;
    for (std::size_t c = 0; c < inputs.size(); ++c)
      work.checksum += peakDisplacement(bank, c, 0, 50);
  }
  work.oscillatorSteps = static_cast<int64_t>(periods.size()) * (kSteps - 1) * count;
  return work;
}

// Spectra per second of wall time, and per second of processor time (the figure to read on a
// machine shared with other work).
struct Rates {
  double wall = 0.0;
  double processor = 0.0;
};

Rates spectraPerSecond(int threads, int perThread, int channels, bool rough, Work& total) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  std::vector<Work> works(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      works[static_cast<std::size_t>(t)] =
          runSpectra(perThread, channels, 1000u * static_cast<unsigned>(t + 1), rough);
    });
  }
  for (std::thread& thread : pool) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  for (const Work& w : works) {
    total.searched += w.searched;
    total.intervals += w.intervals;
    total.oscillatorSteps += w.oscillatorSteps;
    total.checksum += w.checksum;
  }
  return {threads * perThread / seconds, threads * perThread / cpuSeconds};
}

int number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
    std::fprintf(stderr, "spectra_speed: not a positive count: %s\n", std::string(text).c_str());
    std::exit(2);
  }
  return value;
}

}  // namespace
}  // namespace tav::bench

int main(int argc, char** argv) {
  using namespace tav::bench;
  int perThread = 600;
  int channels = 1;
  bool roughOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--rough") {
      roughOnly = true;
    } else if (option == "--spectra" && i + 1 < argc) {
      perThread = number(argv[++i]);
    } else if (option == "--channels" && i + 1 < argc) {
      channels = number(argv[++i]);
    } else {
      std::fprintf(stderr, "spectra_speed: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  perThread = (perThread + channels - 1) / channels * channels;
  std::printf("spectra of 100 periods x %d steps, 5 %% damping, %d per thread, %d per bank\n",
              kSteps, perThread, channels);
  for (bool rough : {false, true}) {
    if (roughOnly && !rough) continue;
    std::printf("%s records\n", rough ? "rough (floor + alternating +-1)" : "smooth floor");
    double one = 0.0;
    for (int threads : {1, 2}) {
      Work total;
      const Rates rate = spectraPerSecond(threads, perThread, channels, rough, total);
      if (threads == 1) one = rate.wall;
      std::printf(
          "%d thread%s  %7.0f spectra/s (x%.2f)  %7.0f per processor-second  "
          "searched inside %.2f %% of oscillator steps, %.1f parts each  (%g)\n",
          threads, threads == 1 ? " " : "s", rate.wall, rate.wall / one, rate.processor,
          100.0 * static_cast<double>(total.searched) / static_cast<double>(total.oscillatorSteps),
          static_cast<double>(total.intervals) /
              static_cast<double>(std::max<int64_t>(total.searched, 1)),
          total.checksum);
    }
  }
  return 0;
}
