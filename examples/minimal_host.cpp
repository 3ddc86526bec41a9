/*
 * Creates the effect by name, sets it up, runs a sine tone of about 382 Hz through it block by
 * block and destroys it. The first refused call skips all further processing.
 */
#include <vyntech/vyntech.h>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc > 1) {  // it takes no arguments
    const bool help = std::string_view(argv[1]) == "--help";
    std::fputs("usage: minimal_host\nRuns a second of a tone through \"VYN Calvo\".\n",
               help ? stdout : stderr);
    return help ? 0 : 2;
  }
  IVYNDSP* effect = nullptr;
  if (!VYNTechCreateProcess("VYN Calvo", &effect)) return 1;
  bool ok = effect->Init(2, 48000) && effect->SetParameter("CV3D-GRHD Level", 60) &&
            effect->SetParameterString("CV3D-Main Tech", "VYN_CV3D_MAINTECH_ZN3D");

  const uint32_t frames = effect->GetBlockSize();
  std::vector<float> left(frames), right(frames);
  // Declared from the tail, so that the first node can point to the second.
  VYNChannelNode second{right.data(), 1, nullptr}, first{left.data(), 0, &second};
  // Whole blocks only: 256 frames, for example, would take 188 calls and end at 48128.
  for (uint32_t start = 0; ok && start < 48000; start += frames) {
    for (uint32_t i = 0; i < frames; ++i) left[i] = right[i] = 0.25f * std::sin(0.05f * float(start + i));
    ok = effect->Process(&first, &first, frames);  // in place; left and right are now ready to play
  }
  VYNTechDestroyProcess(effect);
  std::puts(ok ? "Processed a second of sound" : "Refused");
  return ok ? 0 : 1;
}
