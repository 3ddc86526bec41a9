// Times both technologies against yardsticks taken in the same run. Takes Google Benchmark's options.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "heap_watch.h"
#include "workloads.h"

namespace {

struct Workload {
  std::string name;
  Step step;
  size_t frames = 0;        // of one step
  std::string yardstick{};  // another workload's name; none leaves it out of the table
  double target = 0;        // the largest ratio that we accept; 0 for none
};

std::vector<Workload> workloads() {
  std::vector<Workload> all{{"biquad", plainBiquad()}};
  all.push_back({"suite, defaults", playing(Initialised("VYN Calvo", 2), 2), kSuiteBlock, "biquad", 17});
  for (const char* mainTech : {"VEXAHD", "AMHD", "ZN3D", "RVHP"})
    all.push_back({std::string("suite, all on, ") + mainTech, playing(SuiteWithEverything(mainTech), 2),
                   kSuiteBlock, "biquad", 40});
  all.push_back({"suite, silence", playing(Initialised("VYN Calvo", 2), 2, Input::kSilence), kSuiteBlock,
                 "suite, defaults"});

  for (const uint32_t channels : {2, 8, 12}) {
    const std::string size = ", " + std::to_string(channels) + " channels";
    all.push_back({"zita-convolver" + size, referenceConvolver(channels)});
    all.push_back({"virtualiser" + size, playing(VirtualiserInRoom(channels, channels), channels),
                   kVirtualiserBlock, "zita-convolver" + size, channels == 2 ? 1.2 : 0.75});
  }
  all.push_back({"virtualiser, silence", playing(VirtualiserInRoom(8, 8), 8, Input::kSilence),
                 kVirtualiserBlock, "virtualiser, 8 channels"});

  const auto setting = [](const std::shared_ptr<IVYNDSP>& technology, const char* name, int32_t value) {
    return Workload{std::string("set ") + name, [=] { technology->SetParameter(name, value); }};
  };
  all.push_back(setting(Initialised("VYN Calvo", 2), "CV3D-Bass Gain", 3));
  all.push_back(setting(SuiteWithEverything("AMHD"), "CV3D-Left DSGN-Peq Band 11 Gain", 30));
  all.push_back(setting(VirtualiserInRoom(8, 8), "NEB-Gain", -6000000));
  return all;
}

// Keeps the median of each workload's repetitions. With the repetitions interleaved, a workload and its
// yardstick share the machine's quiet and busy moments alike, so their ratio holds on a shared machine.
class MedianTimes : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      m_Times[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                    static_cast<double>(run.iterations));
    }
  }

  std::map<std::string, double> medians() {
    std::map<std::string, double> result;
    for (auto& [name, times] : m_Times) {
      const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
      std::nth_element(times.begin(), middle, times.end());
      result[name] = *middle;
    }
    return result;
  }

 private:
  std::map<std::string, std::vector<double>> m_Times;
};

// Each place in the input's loop is timed in several rounds and its best kept, so that what remains is the
// block's own cost and not an interruption.
double slowestOverMedian(const Step& step) {
  constexpr size_t kBlocks = 960, kRounds = 5;
  std::vector<double> times(kBlocks, 1.0);
  for (size_t i = 0; i < kBlocks * kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
    times[i % kBlocks] = std::min(times[i % kBlocks], time.count());
  }
  std::sort(times.begin(), times.end());
  return times.back() / times[kBlocks / 2];
}

void printRow(const Workload& work, const std::map<std::string, double>& seconds) {
  if (!seconds.contains(work.name)) return;
  const double time = seconds.at(work.name);
  std::printf("%-36s %8.2f", work.name.c_str(), time * 1e6);
  if (seconds.contains(work.yardstick)) {
    const HeapWatch heap;
    work.step();
    const size_t allocations = heap.Allocations();
    const double ratio = time / seconds.at(work.yardstick);
    std::printf(" %10.0f %8.2f %7zu %8.2f x %s", static_cast<double>(work.frames) / kRate / time,
                slowestOverMedian(work.step), allocations, ratio, work.yardstick.c_str());
    if (work.target > 0)
      std::printf(" (target %g: %s)", work.target, ratio <= work.target ? "met" : "MISSED");
  }
  std::printf("\n");
}

void printMemory(const char* name) {
  CreateTechnology(name);  // the first object also builds tables that all share
  const HeapWatch heap;
  const Technology technology = CreateTechnology(name);
  std::printf("%s: creating one object allocates %zu KiB, temporaries included\n", name,
              heap.BytesAsked() / 1024);
}

}  // namespace

int main(int argc, char** argv) try {
  // Answers --help itself, with the options that it takes.
  benchmark::Initialize(&argc, argv);
  const std::vector<Workload> all = workloads();
  for (const Workload& work : all) {
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the registry owns it
    benchmark::RegisterBenchmark(work.name.c_str(), [&work](benchmark::State& state) {
      while (state.KeepRunning()) work.step();
    });
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    std::fputs("usage: vynbench [--benchmark_OPTION=VALUE...]; vynbench --help lists them\n", stderr);
    return 2;
  }
  MedianTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  const std::map<std::string, double> seconds = times.medians();

  std::printf("%-36s %8s %10s %8s %7s %8s\n", "one block or call", "us", "real time", "slowest", "allocs",
              "ratio");
  for (const Workload& work : all) printRow(work, seconds);
  printMemory("VYN Calvo");
  printMemory("ZOR NEB");
} catch (const std::exception& error) {
  std::fprintf(stderr, "vynbench: %s\n", error.what());
  return 1;
}
