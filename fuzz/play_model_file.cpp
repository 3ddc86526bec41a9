/*
 * Runs one fuzz input through the virtualiser as its model file, from naming the file to playing
 * audio. Each call starts the engine afresh in one shared block of memory, writes the bytes to
 * disk, has the rooms listed and dumped, then selects rooms by number and by UUID and plays a
 * click through those accepted. A refused selection passes quietly, while a step that must work
 * goes through Require. Calls must not overlap, since they share the memory, the file and the
 * working directory.
 */
#include "play_model_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "model_builders.h"
#include "zor_neb_app.h"

namespace {

constexpr int32_t kEntriesTried = 3;
constexpr uint32_t kFrames = 2 * kNebBlockSize;  // the first block out is only the delay

// Aborts rather than using assert, so the check stays in builds with NDEBUG and libFuzzer sees a
// crash.
void Require(bool condition) {
  if (!condition) std::abort();
}

template <class Value>
bool Set(ZorNebApiTable& engine, uint32_t id, const Value& value) {
  // The file layer is asked first; only an id that it disowns goes on to the engine. Both get the
  // address of the value, so for a text that is the address of a char pointer.
  int32_t result = zor_neb_app_set_param(&engine, id, &value);
  if (result == ZOR_WARN_NOT_APP_PARAM) result = zor_neb_set_param(engine.handle, id, &value);
  return result >= ZOR_OK;
}

// The dump goes to the working directory, to which libFuzzer's own paths are relative too.
void DumpInto(const std::filesystem::path& directory, ZorNebApiTable& engine) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  Set(engine, ZOR_PARAM_NEB_APP_DUMP_ROOMS_NUL, 0);
  std::filesystem::current_path(before);
}

bool PlayClick(ZorNebApiTable& engine, uint32_t channels) {
  static constexpr std::array<float, kFrames> kClick{1.0f, -0.5f};
  std::array<const void*, ZOR_NEB_MAX_INPUT_CHANNELS> in{};
  in.fill(kClick.data());
  std::vector<float> ears(kNebOutputChannels * kFrames);
  // The output is interleaved: one ear starts at 0, the other at 1, and the stride given below is
  // kNebOutputChannels.
  std::array<void*, kNebOutputChannels> out{&ears[0], &ears[1]};

  Require(Set(engine, ZOR_PARAM_INPUT_CHANNELS_I32, channels));
  if (zor_neb_process(engine.handle, in.data(), 1, ZOR_SAMPLE_F32, out.data(), kNebOutputChannels,
                      ZOR_SAMPLE_F32, kFrames) != ZOR_OK)
    return false;
  Require(std::all_of(ears.begin(), ears.end(), [](float sample) { return std::isfinite(sample); }));
  return true;
}

// With the widest layout that the room serves.
void PlayRoom(ZorNebApiTable& engine) {
  for (const uint32_t channels : {12, 8, 6, 5, 2})
    if (PlayClick(engine, channels)) return;
}

void SelectAndPlay(ZorNebApiTable& engine) {
  for (int32_t index = 0; index < kEntriesTried; ++index) {
    Set(engine, ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32, index);
    if (Set(engine, ZOR_PARAM_NEB_APP_ROOM_ID_I32, index)) PlayRoom(engine);
  }
  // The seeds number their first room and their first equaliser 1.
  static const std::string roomUuid = MakeRoom(1, 0, 0).uuid;
  static const std::string eqUuid = MakeHeadphoneEq(1, 0).uuid;
  Set(engine, ZOR_PARAM_NEB_APP_HEADPHONE_EQ_UUID_STR, eqUuid.c_str());
  if (Set(engine, ZOR_PARAM_NEB_APP_ROOM_UUID_STR, roomUuid.c_str())) PlayRoom(engine);
}

}  // namespace

void PlayModelFile(uint32_t fileParameter, std::span<const uint8_t> contents) {
  static const ScratchDirectory directory;
  const std::string path = directory.Write("model", {contents.begin(), contents.end()});

  // Made once: mapping this much afresh takes longer than reading most inputs.
  static std::vector<std::byte> memory(zor_neb_get_memory_size(&kNebStandardConfig));
  ZorNebApiTable engine{};
  engine.handle = memory.data();
  engine.getParam = zor_neb_get_param;
  engine.setParam = zor_neb_set_param;
  Require(zor_neb_init(engine.handle, &kNebStandardConfig) == ZOR_OK);
  Require(Set(engine, ZOR_PARAM_INPUT_SAMPLERATE_I32, 48000));
  // Taking the path must succeed whatever the file holds. The contents are judged only by the
  // later calls, where a refusal is allowed.
  Require(Set(engine, fileParameter, path.c_str()));

  Set(engine, ZOR_PARAM_NEB_APP_SHOW_ROOMS_NUL, 0);
  DumpInto(directory.Path(), engine);
  SelectAndPlay(engine);
  zor_neb_deinit(engine.handle);
}
