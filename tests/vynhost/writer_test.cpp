#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sndfile.hh>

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

  // AIFF has no larger form.
  EXPECT_THROW(StereoWriter(folder.Path() / "out.aiff", 48000, mostInWav + 1), std::runtime_error);
  const auto files = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
  EXPECT_EQ(files, 1);  // out.wav alone
}

// Each extension in its own format, read back as libsndfile reads any file: float samples come back as they
// went in, 24-bit ones to within half a step, and the lossy formats with the sound's power.
TEST(StereoWriter, WritesTheFormatThatTheExtensionNames) {
  const ScratchDirectory folder;
  std::vector<float> block(2 * 48000);
  for (size_t frame = 0; frame < block.size() / 2; ++frame) {
    block[2 * frame] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(frame)));
    block[2 * frame + 1] = 0.25f * static_cast<float>(std::sin(0.03 * static_cast<double>(frame)));
  }
  enum Fidelity { kExact, kTwentyFourBits, kLossy };
  const struct {
    std::string name;
    int format;
    Fidelity fidelity;
  } cases[] = {
      {"out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kExact},
      {"OUT.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kExact},
      {"out.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, kExact},
      {"out.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, kExact},
      {"out.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, kExact},
      {"out.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, kExact},
      {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, kExact},
      {"out.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, kExact},
      {"out.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, kExact},
      {"out.snd", SF_FORMAT_AU | SF_FORMAT_FLOAT, kExact},
      {"out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, kTwentyFourBits},
      {"out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kLossy},
      {"out.oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kLossy},
      {"out.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kLossy},
  };
  for (const auto& [name, format, fidelity] : cases) {
    SCOPED_TRACE(name);
    const auto path = folder.Path() / name;
    {
      StereoWriter writer(path, 44100, block.size() / 2);
      writer.write(block);
      writer.commit();
      EXPECT_EQ(writer.clippedSamples(), 0u);
    }
    SndfileHandle file(path);
    ASSERT_EQ(file.error(), 0) << file.strError();
    EXPECT_EQ(file.format(), format);
    EXPECT_EQ(file.channels(), 2);
    EXPECT_EQ(file.samplerate(), 44100);
    std::vector<float> read(block.size() + 8192);
    read.resize(static_cast<size_t>(file.read(read.data(), std::ssize(read))));
    if (fidelity == kExact) {
      EXPECT_EQ(read, block);
    } else if (fidelity == kTwentyFourBits) {
      ASSERT_EQ(read.size(), block.size());
      for (size_t i = 0; i < read.size(); ++i) ASSERT_NEAR(read[i], block[i], 0.5 / (1 << 23)) << i;
    } else {
      ASSERT_GE(read.size(), block.size());
      double wrote = 0, came = 0;
      for (size_t i = 0; i < block.size(); ++i) wrote += double{block[i]} * block[i];
      for (const float sample : read) came += double{sample} * sample;
      EXPECT_NEAR(came / wrote, 1, 0.1);
    }
  }
}

// A sample beyond full scale is held there by a format of whole numbers, rather than wrapping round, and
// counted.
TEST(StereoWriter, HoldsAndCountsWhatAWholeNumberFormatCannotHold) {
  const ScratchDirectory folder;
  const auto path = folder.Path() / "out.flac";
  const std::vector<float> block{1.5f, -0.5f, 0.25f, -3.0f, 1.0f, 0.0f};
  StereoWriter writer(path, 48000, 3);
  writer.write(block);
  writer.commit();
  EXPECT_EQ(writer.clippedSamples(), 2u);
  std::vector<float> read(block.size());
  ASSERT_EQ(SndfileHandle(path).read(read.data(), std::ssize(read)), std::ssize(read));
  const float top = 1 - 1.0f / (1 << 23);
  const std::vector<float> want{top, -0.5f, 0.25f, -1.0f, top, 0.0f};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(read[i], want[i], 1e-6f) << i;
}

}  // namespace
