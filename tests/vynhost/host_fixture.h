// Runs programs as a user would, in a folder that lasts for one test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "signals.h"

class HostFixture : public testing::Test {
 protected:
  struct Outcome {
    int status;        // -1 for a program that did not exit by itself
    std::string text;  // standard output and standard error
  };

  void SetUp() override;
  void TearDown() override;

  // The arguments pass through the shell.
  Outcome RunProgram(const std::string& program, const std::string& arguments) const;
  Outcome RunHost(const std::string& arguments) const;

  void WriteWav(const std::string& name, const std::vector<Signal>& channels, int rate = 48000) const;
  // Fails the test unless the file is a two-channel float WAV of that rate.
  StereoSignal ReadRendered(const std::string& name, int rate = 48000) const;

  std::filesystem::path m_Folder;
};
