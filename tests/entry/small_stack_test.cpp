// Hosts that run audio on a thread with a small stack: both technologies play there from the first block on.
//
// This file is built twice: once with the debug receivers of tests/support defined, so that lines are
// formatted and delivered, and once without them, where a line goes nowhere.

#include <gmock/gmock.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "measure.h"
#include "ready_technology.h"

#ifdef VYN_WITH_RECEIVERS
#include "debug_capture.h"
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Twice as much under the address sanitizer, whose red zones make frames larger: still too little for a line
// of the whole length on the stack.
constexpr size_t kStackBytes = 2 * 24 * 1024;
#else
constexpr size_t kStackBytes = 24 * 1024;
#endif
constexpr int kBlocks = 50;
constexpr int kBlockOfTheChange = kBlocks / 2;

// Runs `work` on a thread whose stack holds kStackBytes, or the system's least if that is more. Below the
// stack lies a megabyte that may not be touched, so a frame too large for the stack faults at once rather
// than jumping a guard page and writing over what lies beneath.
void RunOnSmallStack(const std::function<void()>& work) {
  constexpr size_t kFence = size_t{1} << 20;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t stackBytes = (std::max<size_t>(kStackBytes, PTHREAD_STACK_MIN) + page - 1) / page * page;
  void* const mapping =
      mmap(nullptr, kFence + stackBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* const stack = static_cast<char*>(mapping) + kFence;
  ASSERT_EQ(mprotect(stack, stackBytes, PROT_READ | PROT_WRITE), 0);

  struct Job {
    const std::function<void()>& work;
    std::exception_ptr failure;
  } job{work, nullptr};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstack(&attributes, stack, stackBytes), 0);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        Job& running = *static_cast<Job*>(argument);
        try {
          running.work();
        } catch (...) {
          running.failure = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(created, 0) << std::strerror(created);
  pthread_join(thread, nullptr);
  munmap(mapping, kFence + stackBytes);
  if (job.failure) std::rethrow_exception(job.failure);
}

struct Case {
  const char* name;
  std::function<Technology()> make;
  uint32_t channels;
  const char* changed;  // a parameter set between blocks on the same thread, with its value
  int32_t value;

  friend void PrintTo(const Case& c, std::ostream* to) { *to << c.name; }
};

const Case kCases[] = {
    {"SuiteVEXAHD", [] { return SuiteWithEverything("VEXAHD"); }, 2, "CV3D-Master Volume Volume Step", 80},
    {"SuiteAMHD", [] { return SuiteWithEverything("AMHD"); }, 2, "CV3D-Master Volume Volume Step", 80},
    {"SuiteZN3D", [] { return SuiteWithEverything("ZN3D"); }, 2, "CV3D-Master Volume Volume Step", 80},
    {"SuiteRVHP", [] { return SuiteWithEverything("RVHP"); }, 2, "CV3D-Master Volume Volume Step", 80},
    {"Virtualiser2", [] { return VirtualiserInRoom(2, 2); }, 2, "NEB-Gain", -3000000},
    {"Virtualiser8", [] { return VirtualiserInRoom(8, 8); }, 8, "NEB-Gain", -3000000},
    {"Virtualiser12", [] { return VirtualiserInRoom(12, 12); }, 12, "NEB-Gain", -3000000},
};

class SmallStack : public testing::TestWithParam<Case> {};

TEST_P(SmallStack, PlaysFiftyBlocksAndTakesAParameter) {
  const Case& c = GetParam();
#ifdef VYN_WITH_RECEIVERS
  DebugCapture log;
#endif
  const Technology technology = c.make();
  const uint32_t frames = technology->GetBlockSize();
  std::vector<Signal> input, output(c.channels, Signal(frames));
  for (uint32_t channel = 0; channel < c.channels; ++channel)
    input.push_back(Noise(frames, 0.25, channel + 1));
  std::vector<VYNChannelNode> in = ChannelList(input), out = ChannelList(output);
#ifdef VYN_WITH_RECEIVERS
  log.Take();
#endif

  int accepted = 0;
  bool changed = false;
  double loudest = 0;
  RunOnSmallStack([&] {
    for (int block = 0; block < kBlocks; ++block) {
      if (block == kBlockOfTheChange) changed = technology->SetParameter(c.changed, c.value);
      accepted += technology->Process(in.data(), out.data(), frames) ? 1 : 0;
      loudest = std::max({loudest, Peak(output[0]), Peak(output[1])});
    }
  });
  EXPECT_EQ(accepted, kBlocks);
  EXPECT_TRUE(changed);
  EXPECT_GT(loudest, 0.01);

#ifdef VYN_WITH_RECEIVERS
  // What was written on the small stack arrives whole.
  const std::vector<std::string> lines = log.Take();
  EXPECT_THAT(lines, testing::Contains(testing::StartsWith("Set [")));
  if (std::string_view(c.name).starts_with("Suite")) {
    EXPECT_THAT(lines,
                testing::Contains("VYNTech_UtilCalvo(12): VYNTech_Calvo::Process nFrames=256, status = 1"));
  }
#endif
}

#ifdef VYN_WITH_RECEIVERS
INSTANTIATE_TEST_SUITE_P(WithReceivers, SmallStack, testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });
#else
INSTANTIATE_TEST_SUITE_P(WithoutReceivers, SmallStack, testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });
#endif

}  // namespace
