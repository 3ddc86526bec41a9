// Runs programs as a user would, in a folder that lasts for one test.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "signals.h"

class HostFixture : public testing::Test {
 protected:
  struct Outcome {
    int status;          // -1 for a program that did not exit by itself
    std::string text;    // standard output and standard error
    std::string errors;  // standard error alone
  };

  void SetUp() override;
  void TearDown() override;

  // The arguments pass through the shell.
  Outcome RunProgram(const std::string& program, const std::string& arguments) const;
  // One that runs longer than `seconds` is stopped.
  Outcome RunHost(const std::string& arguments, int seconds = 0) const;
  // Starts the host without waiting for it; its output is dropped.
  pid_t StartHost(const std::string& arguments) const;

  void WriteWav(const std::string& name, const std::vector<Signal>& channels, int rate = 48000) const;
  // A float WAVE_FORMAT_EXTENSIBLE file with that channel mask, written byte by byte. Its header may claim
  // more frames than it holds.
  void WriteMaskedWav(const std::string& name, const std::vector<Signal>& channels, uint32_t mask,
                      std::optional<uint32_t> claimedFrames = std::nullopt) const;
  // Fails the test unless the file is a two-channel float WAV of that rate.
  StereoSignal ReadRendered(const std::string& name, int rate = 48000) const;

  std::filesystem::path m_Folder;
};
