#include <gtest/gtest.h>

#include <fstream>

#include "model_builders.h"
#include "sound_file.h"

namespace {

std::string FirstFour(const std::filesystem::path& path) {
  std::string magic(4, '\0');
  std::ifstream(path, std::ios::binary).read(magic.data(), 4);
  return magic;
}

// An output that may not fit in 4 GiB is written as RF64, one that will as plain WAV.
TEST(StereoWriter, ChoosesRf64WhenAWavFileCouldNotHoldTheOutput) {
  const ScratchDirectory folder;
  const auto path = folder.Path() / "out.wav";
  const std::vector<float> block(512);
  const auto write = [&](std::optional<uint64_t> frames) {
    StereoWriter writer(path, 48000, frames);
    writer.write(block);
    writer.commit();
    return FirstFour(path);
  };
  const uint64_t mostInWav = StereoWriter::kMaxWavSampleBytes / 8;
  EXPECT_EQ(write(mostInWav), "RIFF");
  EXPECT_EQ(write(mostInWav + 1), "RF64");
  EXPECT_EQ(write(uint64_t{3} << 30), "RF64");  // 24 GiB
  EXPECT_EQ(write(std::nullopt), "RIFF");       // not known before, and small enough after
}

}  // namespace
