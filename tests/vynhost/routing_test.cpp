// Each channel of a file on the virtualiser's loudspeaker for its position, found by ear: in a generated
// room, loudspeaker k answers with one click, 64 (k + 1) frames late, in the left ear alone.

#include <gmock/gmock.h>

#include <fstream>
#include <map>

#include "host_fixture.h"
#include "model_builders.h"

namespace {

// The loudspeakers of a 7.1 room, and of an 11.1 one after them, in the order of the rooms' mask bits.
enum Speaker { C, L, R, LFE, SideL, SideR, RearL, RearR, TopFrontL, TopFrontR, TopRearL, TopRearR };
// The last of twelve loudspeakers answers 12 * 64 = 768 frames after a click, less than
// kChannelFrames, so the answers to one file channel end before those to the next begin.
constexpr uint32_t kSpeakerFrames = 64;
constexpr uint32_t kChannelFrames = 1024;  // between the clicks of successive file channels
constexpr size_t kAdapterDelay = 512;
constexpr float kClick = 0.5f;
// The squares of the two gains add up to 1, so a sound shared by two loudspeakers keeps its power.
constexpr float kBetweenTwo = 0.70710678f;  // -3 dB on each of two

TestModel ClickRoom(uint32_t id, uint32_t mask) {
  TestModel room = MakeRoom(id, mask, 1024);
  // Index k stands for the k-th set bit of the mask, so Speaker has to keep the order of the bits:
  // 0x7A7 has 8 of them set and 0x180A7A7 has 12.
  for (uint32_t speaker = 0; speaker < room.pairs; ++speaker)
    room.Sample(speaker, 0, kSpeakerFrames * (speaker + 1)) = 16384;  // 1.0
  return room;
}

using Heard = std::map<Speaker, float>;  // loudspeaker and the height of its click

struct Case {
  std::string layout;
  uint32_t mask;  // 0 for none
  // Entry c holds the loudspeakers that file channel c must sound on, and the number of entries is
  // also the channel count of the file.
  std::vector<Heard> byChannel;
};

class Routing : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Play picks a room by its place in this list, 0 for 7.1 and 1 for 11.1, not by the ids 1 and
    // 2 given here.
    const std::vector<TestModelSet> sets{{{ClickRoom(1, 0x7A7), ClickRoom(2, 0x180A7A7)}, {}}};
    const FileBytes bytes = BuildZorcs(sets);
    std::ofstream(m_Folder / "rooms.zorcs", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  }

  // Channel c clicks at c times kChannelFrames.
  std::vector<Heard> Play(size_t channels, uint32_t mask, int room) {
    std::vector<Signal> clicks;
    // The signals run one slot past the last channel's own, because its click can come out 512 +
    // 768 = 1280 frames late, which is more than one slot.
    for (size_t c = 0; c < channels; ++c)
      clicks.push_back(Impulse((channels + 1) * kChannelFrames, c * kChannelFrames, kClick));
    if (mask != 0)
      WriteMaskedWav("in.wav", clicks, mask);
    else
      WriteWav("in.wav", clicks);
    const Outcome outcome = RunHost(
        "render 'ZOR NEB' in.wav out.wav --set 'NEB-ZORCS File=rooms.zorcs' --set 'NEB-Room Model Id=" +
        std::to_string(room) + "' --set 'NEB-Bypass Reverb=1' --set 'NEB-Limiter=0'");
    EXPECT_EQ(outcome.status, 0) << outcome.text;
    const StereoSignal out = ReadRendered("out.wav");
    std::vector<Heard> heard(channels);
    // Position alone tells who played what. File channel 2 on R, which is loudspeaker 2, clicks at
    // frame 512 + 2 * 1024 + 3 * 64 = 2752: late is 2240, 2240 / 1024 gives channel 2, and 192 /
    // 64 - 1 gives loudspeaker 2.
    for (size_t frame = kAdapterDelay; frame < out.left.size(); ++frame) {
      // The quietest click that a case expects is 0.5 * 0.7071, about 0.35, well above this
      // threshold.
      if (std::abs(out.left[frame]) < 0.05f) continue;
      const size_t late = frame - kAdapterDelay;
      const size_t channel = late / kChannelFrames;
      const size_t speaker = late % kChannelFrames / kSpeakerFrames - 1;
      // A click off the 64-frame grid, or after the last channel's slot, fails the test instead of
      // being dropped.
      if (channel < channels && late % kSpeakerFrames == 0)
        heard[channel][static_cast<Speaker>(speaker)] = out.left[frame] / kClick;
      else
        ADD_FAILURE() << "a click at frame " << frame;
    }
    return heard;
  }
};

// Equal sizes and every wanted loudspeaker found mean that no other one sounded, since a map holds
// each key once.
bool SameHeard(const Heard& got, const Heard& want) {
  if (got.size() != want.size()) return false;
  for (const auto& [speaker, height] : want)
    if (!got.contains(speaker) || std::abs(got.at(speaker) - height) > 1e-4f) return false;
  return true;
}

std::string Describe(const Heard& heard) {
  std::string text;
  for (const auto& [speaker, height] : heard)
    text += std::to_string(speaker) + "@" + std::to_string(height) + " ";
  return text;
}

TEST_F(Routing, PlaysEachChannelOnTheLoudspeakerOfItsPosition) {
  const Heard kL{{L, 1}}, kR{{R, 1}}, kC{{C, 1}}, kLfe{{LFE, 1}}, kSideL{{SideL, 1}}, kSideR{{SideR, 1}},
      kRearL{{RearL, 1}}, kRearR{{RearR, 1}};
  const std::vector<Heard> fiveOne{kL, kR, kC, kLfe, kSideL, kSideR};
  const std::vector<Heard> sevenOne{kL, kR, kC, kLfe, kRearL, kRearR, kSideL, kSideR};
  std::vector<Heard> sevenOneFour = sevenOne;
  for (const Speaker top : {TopFrontL, TopFrontR, TopRearL, TopRearR}) sevenOneFour.push_back({{top, 1}});

  // Channels without a loudspeaker of their own are shared by two. The last channel of 6.0, the
  // back centre at mask bit 0x100, goes to both sides; bits 0x40 and 0x80 of 7.1 wide, left and
  // right of centre, go to a front loudspeaker and the centre.
  const Case cases[] = {
      // A 7.1 room plays the surround pair of 5.0 and 5.1 on its side pair.
      {"5.0", 0, {kL, kR, kC, kSideL, kSideR}},
      {"5.0", 0x37, {kL, kR, kC, kSideL, kSideR}},
      {"5.1", 0, fiveOne},
      {"5.1", 0x3F, fiveOne},
      {"5.1 side", 0x60F, fiveOne},
      {"7.1", 0, sevenOne},
      {"7.1", 0x63F, sevenOne},
      {"4.1", 0x3B, {kL, kR, kLfe, kSideL, kSideR}},
      {"6.0", 0x137, {kL, kR, kC, kSideL, kSideR, {{SideL, kBetweenTwo}, {SideR, kBetweenTwo}}}},
      {"7.1 wide",
       0xFF,
       {kL,
        kR,
        kC,
        kLfe,
        kSideL,
        kSideR,
        {{L, kBetweenTwo}, {C, kBetweenTwo}},
        {{R, kBetweenTwo}, {C, kBetweenTwo}}}},
      {"7.1.4", 0x2D63F, sevenOneFour},
      {"7.1.4", 0, sevenOneFour},
      // One channel is the centre, whatever its header says.
      {"1.0", 0, {kC}},
      {"1.0", 0x4, {kC}},
      {"1.0", 0x1, {kC}},
  };
  for (const auto& [layout, mask, byChannel] : cases) {
    // Only the 11.1 room has the top loudspeakers that 7.1.4 needs.
    const std::vector<Heard> heard = Play(byChannel.size(), mask, layout == "7.1.4" ? 1 : 0);
    for (size_t channel = 0; channel < byChannel.size(); ++channel)
      EXPECT_TRUE(SameHeard(heard[channel], byChannel[channel]))
          << layout << " with mask " << mask << ", channel " << channel << ": " << Describe(heard[channel]);
  }
}

// An 11.1 room has no surround pair, but 5.0, 5.1 and 4.1 find all their loudspeakers in its 7.1.
TEST_F(Routing, PlaysAFileInALargerLayoutWhenTheRoomLacksTheLoudspeakersOfTheSmallest) {
  const Heard kL{{L, 1}}, kR{{R, 1}}, kC{{C, 1}}, kLfe{{LFE, 1}}, kSideL{{SideL, 1}}, kSideR{{SideR, 1}};
  const Case cases[] = {
      {"5.0", 0, {kL, kR, kC, kSideL, kSideR}},
      {"5.1", 0x3F, {kL, kR, kC, kLfe, kSideL, kSideR}},
      {"4.1", 0x3B, {kL, kR, kLfe, kSideL, kSideR}},
  };
  for (const auto& [layout, mask, byChannel] : cases) {
    const std::vector<Heard> heard = Play(byChannel.size(), mask, 1);
    for (size_t channel = 0; channel < byChannel.size(); ++channel)
      EXPECT_TRUE(SameHeard(heard[channel], byChannel[channel]))
          << layout << " with mask " << mask << ", channel " << channel << ": " << Describe(heard[channel]);
  }
}

TEST_F(Routing, RefusesAMaskOrACountWithNoPlaceAndNamesTheLayoutsThatHaveOne) {
  // The first two masks have three bits for three channels, so it is a position that is refused
  // and not the count. The next two have no mask and a count without a layout, and the last has a
  // channel more than its mask has bits.
  const std::pair<uint32_t, size_t> cases[] = {{0x803, 3}, {0x2003, 3}, {0, 3}, {0, 7}, {0x7, 4}};
  for (const auto& [mask, channels] : cases) {
    const std::vector<Signal> silence(channels, Signal(1000));
    if (mask != 0)
      WriteMaskedWav("in.wav", silence, mask);
    else
      WriteWav("in.wav", silence);
    const Outcome outcome = RunHost(
        "render 'ZOR NEB' in.wav out.wav --set 'NEB-ZORCS File=rooms.zorcs' --set 'NEB-Room Model Id=1'");
    SCOPED_TRACE(testing::Message() << "mask " << mask << ", " << channels << " channels");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1);
    if (mask == 0x7)
      EXPECT_THAT(outcome.errors, testing::HasSubstr("more than its channel mask places"));
    else
      EXPECT_THAT(outcome.errors, testing::HasSubstr("2.0, 5.0, 5.1, 7.1 and 7.1.4"));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "out.wav"));
  }
}

}  // namespace
