#include "zor_neb_app.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "debug_capture.h"
#include "heap_watch.h"
#include "model_builders.h"
#include "zor_neb_records.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kNqc = ZOR_PARAM_NEB_APP_NQC_FILE_STR;
constexpr uint32_t kZorcs = ZOR_PARAM_NEB_APP_ZORCS_FILE_STR;
constexpr uint32_t kRoomId = ZOR_PARAM_NEB_APP_ROOM_ID_I32;
constexpr uint32_t kRoomUuid = ZOR_PARAM_NEB_APP_ROOM_UUID_STR;
constexpr uint32_t kEqId = ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32;
constexpr uint32_t kEqUuid = ZOR_PARAM_NEB_APP_HEADPHONE_EQ_UUID_STR;
constexpr uint32_t kShow = ZOR_PARAM_NEB_APP_SHOW_ROOMS_NUL;
constexpr uint32_t kDump = ZOR_PARAM_NEB_APP_DUMP_ROOMS_NUL;
constexpr char kDumpFile[] = "zor-neb-rmtable.c";

// Keeps the last record that it was given, reading as many bytes as the header says, like the real one.
struct FakeEngine {
  int32_t sampleRate = 48000;
  int32_t answer = ZOR_OK;
  FileBytes record;

  static int32_t Get(void* handle, uint32_t id, void* value) {
    EXPECT_EQ(id, ZOR_PARAM_INPUT_SAMPLERATE_I32);
    *static_cast<int32_t*>(value) = static_cast<FakeEngine*>(handle)->sampleRate;
    return ZOR_OK;
  }

  static int32_t Set(void* handle, uint32_t id, const void* value) {
    if (value == nullptr) return ZOR_ERR_INVALID_ARG;
    const auto* bytes = static_cast<const uint8_t*>(value);
    const auto wordAt = [bytes](size_t offset) {
      uint32_t word = 0;
      std::memcpy(&word, bytes + offset, sizeof word);
      return word;
    };
    const uint64_t size = id == ZOR_PARAM_NEB_ROOM_MODEL_BIN ? roomModelRecordSize(wordAt(20), wordAt(24))
                                                             : headphoneEqRecordSize(wordAt(20));
    FakeEngine& engine = *static_cast<FakeEngine*>(handle);
    engine.record.assign(bytes, bytes + size);
    return engine.answer;
  }
};

// Runs in a directory of its own, and leaves the limits as it found them.
class FileLayer : public testing::Test {
 protected:
  FileLayer() {
    std::filesystem::current_path(m_Scratch.Path());
    m_Table.handle = &m_Engine;
    m_Table.getParam = FakeEngine::Get;
    m_Table.setParam = FakeEngine::Set;
  }

  ~FileLayer() override {
    Set(ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32, 12);
    Set(ZOR_PARAM_NEB_APP_BRIR_FILT_LENGTH_I32, 1024);
    Set(ZOR_PARAM_NEB_APP_HPEQ_FILT_LENGTH_I32, 128);
    std::filesystem::current_path(m_Home);
  }

  int32_t Call(uint32_t id, const void* value = nullptr) {
    testing::internal::CaptureStdout();
    const int32_t result = zor_neb_app_set_param(&m_Table, id, value);
    m_Printed = testing::internal::GetCapturedStdout();
    return result;
  }

  int32_t Set(uint32_t id, int32_t value) { return Call(id, &value); }

  int32_t Set(uint32_t id, const std::string& text) {
    const char* pointer = text.c_str();
    return Call(id, &pointer);
  }

  void UseBytes(uint32_t kind, const FileBytes& bytes) {
    m_Scratch.Write("models", bytes);
    ASSERT_EQ(Set(kind, "models"), ZOR_OK);
  }

  static FileBytes Build(uint32_t kind, const TestModelSet& set) {
    return kind == kNqc ? BuildNqc(set) : BuildZorcs({set});
  }

  void Use(uint32_t kind, const TestModelSet& set) { UseBytes(kind, Build(kind, set)); }

  static std::string Dumped() {
    std::ostringstream text;
    text << std::ifstream(kDumpFile, std::ios::binary).rdbuf();
    return text.str();
  }

  const std::filesystem::path m_Home = std::filesystem::current_path();
  ScratchDirectory m_Scratch;
  FakeEngine m_Engine;
  ZorNebApiTable m_Table{};
  std::string m_Printed;
};

class EitherFile : public FileLayer, public testing::WithParamInterface<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(, EitherFile, testing::Values(kNqc, kZorcs),
                         [](const auto& kind) { return kind.param == kNqc ? "Nqc" : "Zorcs"; });

TestModelSet TwoOfEach() {
  return {{WithNoise(MakeRoom(0xa1, 0x6, 1024)), WithNoise(MakeRoom(0xa2, 0x1F, 1024))},
          {WithNoise(MakeHeadphoneEq(0xb1, 64)), WithNoise(MakeHeadphoneEq(0xb2, 128))}};
}

TestModelSet Tiny() { return {{MakeRoom(0xa1, 0x2, 1)}, {MakeHeadphoneEq(0xb1, 1)}}; }

TEST_P(EitherFile, HandsTheEngineTheRecordChosenByIndexOrUuid) {
  const TestModelSet set = TwoOfEach();
  Use(GetParam(), set);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Set(kRoomId, i), ZOR_OK);
    EXPECT_EQ(m_Engine.record, RoomRecord(set.rooms[i]));
    EXPECT_EQ(Set(kEqId, i), ZOR_OK);
    EXPECT_EQ(m_Engine.record, HeadphoneEqRecord(set.headphoneEqs[i]));
    EXPECT_EQ(Set(kRoomUuid, set.rooms[i].uuid), ZOR_OK);
    EXPECT_EQ(m_Engine.record, RoomRecord(set.rooms[i]));
    EXPECT_EQ(Set(kEqUuid, set.headphoneEqs[i].uuid), ZOR_OK);
    EXPECT_EQ(m_Engine.record, HeadphoneEqRecord(set.headphoneEqs[i]));
  }
  m_Engine.answer = ZOR_ERR_LAYOUT;
  EXPECT_EQ(Set(kRoomId, 0), ZOR_ERR_LAYOUT);
}

TEST_P(EitherFile, LeavesTheEngineAloneWhenNothingMatches) {
  const TestModelSet set = TwoOfEach();
  Use(GetParam(), set);
  EXPECT_EQ(Set(kEqId, -1), ZOR_OK);
  EXPECT_EQ(Set(kEqId, 2), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(m_Printed, "Headphone EQ not found\n");
  EXPECT_EQ(Set(kRoomId, 2), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(m_Printed, GetParam() == kNqc ? "Room model not found\n" : "");
  EXPECT_EQ(Set(kEqUuid, set.rooms[0].uuid), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(Set(kRoomUuid, set.headphoneEqs[0].uuid), ZOR_ERR_INVALID_ARG);
  EXPECT_TRUE(m_Engine.record.empty());
}

TEST_P(EitherFile, RefusesWhatIsNoRegularFile) {
  for (const char* path : {"missing", "", ".", "/dev/zero"}) {
    ASSERT_EQ(Set(GetParam(), path), ZOR_OK);
    for (const uint32_t id : {kRoomId, kEqId, kShow, kDump}) EXPECT_EQ(Set(id, 0), ZOR_ERR_FILE_OPEN) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(kDumpFile));
}

TEST_P(EitherFile, KeepsItsFileWhenGivenANullText) {
  Use(GetParam(), Tiny());
  const char* none = nullptr;
  for (const uint32_t id : {kNqc, kZorcs, kRoomUuid, kEqUuid})
    EXPECT_EQ(Call(id, &none), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(Set(kRoomId, 0), ZOR_OK);
}

TEST_P(EitherFile, DumpsEveryRecordAsAnArrayOfWords) {
  TestModelSet set = Tiny();
  set.rooms[0].samples = {-2, 0x1234};
  set.rooms[0].reverbCutoff = 0;
  Use(GetParam(), set);
  ASSERT_EQ(Call(kDump), ZOR_OK);
  const bool nqc = GetParam() == kNqc;
  const std::string heading = nqc ? "/* NQC file models */\n" : "/* ZORCS file models */\n";
  EXPECT_EQ(Dumped(), heading +
                          "/* Room 0: Name=room 161 UUID=000000a1-0123-4567-89ab-cdef02468ace "
                          "ChannelMask=0x00000002 Bytes=48 */\n"
                          "const unsigned short room_0x000000a1[24] =\n{\n"
                          "    0x0000, 0xa100, 0x2301, 0x6745, 0xab89, 0xefcd, 0x4602, 0xce8a,"
                          " 0x0002, 0x0000, 0x0001, 0x0000, 0x0001, 0x0000, 0xbb80, 0x0000,\n"
                          "    0x0000, 0x0000, 0x0000, 0x0000, 0x000e, 0x000e, 0xfffe, 0x1234,\n};\n" +
                          heading + "/* Headphone 0: Name=eq 177 UUID=000000b1-0123-4567-89ab-cdef02468ace" +
                          (nqc ? " Bytes=32" : "") +
                          " */\nconst unsigned short headphone_0x000000b1[16] =\n{\n"
                          "    0x0000, 0xb100, 0x2301, 0x6745, 0xab89, 0xefcd, 0x4602, 0xce8a,"
                          " 0xbb80, 0x0000, 0x0001, 0x0000, 0x000e, 0x000e, 0x0000, 0x0000,\n};\n");
}

#ifdef VYN_COMPILER
TEST_P(EitherFile, DumpCompilesWhateverTheFileCallsItsModels) {
  TestModelSet set = Tiny();
  set.rooms.resize(5, set.rooms[0]);
  set.rooms[0].name = "*/ not C /*";
  set.rooms[1].name = "*\\\n/\n#error escaped\n";
  if (GetParam() == kZorcs) {
    set.rooms[2].uuid = set.rooms[3].uuid = "a";
    set.rooms[4].uuid = "a;2";
    set.headphoneEqs[0].uuid = "*/[\xff\n";
  }
  std::filesystem::create_directory("odd*");
  m_Scratch.Write("odd*/models", Build(GetParam(), set));
  Set(GetParam(), "odd*/models");
  ASSERT_EQ(Call(kDump), ZOR_OK);
  EXPECT_THAT(Dumped(), HasSubstr("room_0x000000a1_2["));
  EXPECT_EQ(std::system("'" VYN_COMPILER "' -x c -c -Wall -Werror -pedantic zor-neb-rmtable.c"), 0)
      << Dumped();
}
#endif

TEST_P(EitherFile, ReportsADumpThatCannotBeWritten) {
  Use(GetParam(), Tiny());
  std::filesystem::create_directory(kDumpFile);
  EXPECT_EQ(Call(kDump), ZOR_ERR_FILE_OPEN);
#ifdef __linux__
  std::filesystem::remove(kDumpFile);
  std::filesystem::create_symlink("/dev/full", kDumpFile);
  EXPECT_EQ(Call(kDump), ZOR_ERR_FILE_OPEN);
#endif
}

TEST_P(EitherFile, AnswersWithoutLeakingWhereverMemoryRunsOut) {
  Use(GetParam(), TwoOfEach());
  const int32_t index = 1;
  for (const uint32_t id : {kRoomId, kEqId, kDump}) {
    ASSERT_EQ(Set(id, index), ZOR_OK);  // makes what lasts: protobuf's descriptors, the fake engine's copy
    int32_t result = ZOR_ERR_BUFFER_TOO_SMALL;
    size_t allowed = 0;
    for (; result == ZOR_ERR_BUFFER_TOO_SMALL; ++allowed) {
      ptrdiff_t leaked = 0;
      {
        const HeapWatch heap(allowed);
        result = zor_neb_app_set_param(&m_Table, id, &index);
        leaked = heap.LiveBlocks();
      }
      EXPECT_EQ(leaked, 0) << allowed;
    }
    EXPECT_EQ(result, ZOR_OK);
    EXPECT_GT(allowed, 1u);
  }
}

// The fake engine reads all that a record claims, so the sanitizers see one that claims too much.
TEST_P(EitherFile, SpendsLittleMemoryOnAFileWithAnyWordDamaged) {
  const FileBytes sound = Build(GetParam(), Tiny());
  UseBytes(GetParam(), sound);
  ASSERT_EQ(Set(kRoomId, 0), ZOR_OK);
  size_t mostAsked = 0;
  testing::internal::CaptureStdout();
  for (size_t offset = 0; offset + 4 <= sound.size(); ++offset) {
    for (const uint32_t word : {0xFFFFFFFFu, 0x000FFFFFu, 0x0FFFFFFFu, 25u}) {
      FileBytes file = sound;
      PatchU32(file, offset, word);
      std::filesystem::remove("models");  // quicker than overwriting, which some file systems flush
      m_Scratch.Write("models", file);
      const int32_t index = 0;
      const HeapWatch heap;
      for (const uint32_t id : {kRoomId, kEqId}) zor_neb_app_set_param(&m_Table, id, &index);
      mostAsked = std::max(mostAsked, heap.BytesAsked());
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_LT(mostAsked, 200'000u);
}

TEST_P(EitherFile, LoadsARoomAndAnEqualiserThatTheRealEnginePlays) {
  TestModelSet set{{MakeRoom(1, 0x6, 1024)}, {MakeHeadphoneEq(2, 128)}};
  set.rooms[0].Sample(0, 0, 3) = set.rooms[0].Sample(0, 1, 20) = 16384;
  set.headphoneEqs[0].Sample(0, 0, 0) = 16384;
  set.headphoneEqs[0].Sample(0, 1, 5) = -8192;
  Use(GetParam(), set);

  const ZorNebConfig config = zor_neb_app_get_config();
  ASSERT_EQ(zor_neb_create(&m_Table.handle, &config), ZOR_OK);
  const std::unique_ptr<void, decltype(&zor_neb_destroy)> engine(m_Table.handle, zor_neb_destroy);
  m_Table.getParam = zor_neb_get_param;
  m_Table.setParam = zor_neb_set_param;
  for (const auto& [id, value] : {std::pair{ZOR_PARAM_INPUT_SAMPLERATE_I32, 48000},
                                  {ZOR_PARAM_INPUT_CHANNELS_I32, 2},
                                  {ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32, 0}})
    ASSERT_EQ(zor_neb_set_param(engine.get(), id, &value), ZOR_OK);
  ASSERT_EQ(Set(kRoomId, 0), ZOR_OK);
  ASSERT_EQ(Set(kEqId, 0), ZOR_OK);
  EXPECT_EQ(Set(kRoomId, 1), ZOR_ERR_INVALID_ARG);

  std::vector<float> left(4096), right(4096);
  left[1024] = 0.25f;
  void* channels[] = {left.data(), right.data()};
  ASSERT_EQ(zor_neb_process(engine.get(), channels, 1, ZOR_SAMPLE_F32, channels, 1, ZOR_SAMPLE_F32, 4096),
            ZOR_OK);
  const size_t peak = std::max_element(left.begin(), left.end()) - left.begin();
  ASSERT_GT(left[peak], 0.01f);
  EXPECT_NEAR(right.at(peak + 20 + 5 - 3) / left[peak], -0.5, 1e-3);
}

TEST_F(FileLayer, ListsAnNqcFile) {
  TestModelSet set = TwoOfEach();
  set.rooms[1].extRef = "file:hall";
  set.headphoneEqs.pop_back();
  Use(kNqc, set);
  DebugCapture debugger;
  EXPECT_EQ(Call(kShow), ZOR_OK);
  EXPECT_EQ(
      m_Printed,
      "NQC file models\n"
      "Room 0: Name=room 161 UUID=000000a1-0123-4567-89ab-cdef02468ace ChannelMask=0x00000006 Bytes=8240\n"
      "        extRefType=65535\n"
      "Room 1: Name=room 162 UUID=000000a2-0123-4567-89ab-cdef02468ace ChannelMask=0x0000001f Bytes=20540\n"
      "        extRefType=0file:hall"
      "Headphone 0: Name=eq 177 UUID=000000b1-0123-4567-89ab-cdef02468ace Bytes=284\n"
      "        extRefType=65535\n");
  EXPECT_THAT(debugger.Take(), ElementsAre("NQC file models\n"));
}

TEST_F(FileLayer, NumbersZorcsEntriesAcrossListeningModelsAndNeedsTheEnginesRate) {
  TestModelSet second{{MakeRoom(0xa2, 0x6, 3, 44100)}, {MakeHeadphoneEq(0xb2, 1)}};
  second.headphoneEqs[0].extRef = "file:cans";
  UseBytes(kZorcs, BuildZorcs({Tiny(), second}));
  EXPECT_EQ(Call(kShow), ZOR_OK);
  EXPECT_EQ(
      m_Printed,
      "Room 0: Name=room 161 UUID=000000a1-0123-4567-89ab-cdef02468ace ChannelMask=0x00000002 Bytes=48\n"
      "        extRefType=-1\n"
      "Headphone 0: Name=eq 177 UUID=000000b1-0123-4567-89ab-cdef02468ace        extRefType=-1\n"
      "Room 1: Name=room 162 UUID=000000a2-0123-4567-89ab-cdef02468ace ChannelMask=0x00000006 Bytes=0\n"
      "        extRefType=-1\n"
      "Headphone 1: Name=eq 178 UUID=000000b2-0123-4567-89ab-cdef02468ace        extRefType=0file:cans");

  EXPECT_EQ(Set(kRoomId, 1), ZOR_ERR_WRONG_STATE);
  EXPECT_EQ(Call(kDump), ZOR_ERR_WRONG_STATE);
  EXPECT_THAT(Dumped(), HasSubstr("headphone_0x000000b1"));
  m_Engine.sampleRate = 44100;
  EXPECT_EQ(Set(kRoomId, 1), ZOR_OK);
  EXPECT_EQ(m_Engine.record, RoomRecord(second.rooms[0]));
}

TEST_F(FileLayer, MatchesNqcUuidsAsBytesAndZorcsUuidsAsText) {
  TestModelSet set = TwoOfEach();
  set.rooms[0].uuid = set.rooms[1].uuid = "abcdef01-0123-4567-89ab-cdef02468a00";
  const std::string upperCase = "ABCDEF01-0123-4567-89AB-CDEF02468A00";

  Use(kNqc, set);
  EXPECT_EQ(Set(kRoomUuid, upperCase), ZOR_OK);
  EXPECT_EQ(m_Engine.record, RoomRecord(set.rooms[0])) << "the first match wins";
  EXPECT_EQ(Set(kRoomUuid, upperCase.substr(0, 34)), ZOR_ERR_INVALID_ARG);

  Use(kZorcs, set);
  EXPECT_EQ(Set(kRoomUuid, upperCase), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(Set(kRoomUuid, set.rooms[0].uuid), ZOR_OK);
  EXPECT_EQ(m_Engine.record, RoomRecord(set.rooms[1])) << "the last match wins";
}

TEST_F(FileLayer, LimitsShapeNewEnginesAndNqcRecords) {
  Use(kNqc, {{MakeRoom(1, 0x6, 4096)}, {MakeHeadphoneEq(2, 128)}});
  Set(ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32, 8);
  Set(ZOR_PARAM_NEB_APP_BRIR_FILT_LENGTH_I32, 512);
  Set(ZOR_PARAM_NEB_APP_HPEQ_FILT_LENGTH_I32, 32);
  EXPECT_THAT(zor_neb_app_get_config(), testing::FieldsAre(8, 512, 32, 512));
  EXPECT_EQ(Set(kRoomId, 0), ZOR_OK);
  EXPECT_EQ(m_Engine.record.size(), 40u + 8 + 8 * 2048);
  EXPECT_EQ(Set(kEqId, 0), ZOR_OK);
  EXPECT_EQ(m_Engine.record.size(), 28u + 4 * 32);

  Set(ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32, 0);
  EXPECT_EQ(Set(kRoomId, 0), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(m_Printed, "Failed to create parser \n");
}

TEST_F(FileLayer, SaysWhyAFileIsRefused) {
  const auto patched = [](size_t offset, uint32_t value) {
    FileBytes file = BuildNqc(Tiny());
    PatchU32(file, offset, value);
    return file;
  };
  FileBytes truncated = BuildZorcs({Tiny()});
  truncated.pop_back();
  const struct {
    uint32_t kind;
    FileBytes file;
    int32_t result;
    const char* printed;
  } cases[] = {
      {kNqc, {}, ZOR_ERR_OUT_OF_FILE, "Failed to parse header \n"},
      {kNqc, patched(28, 1000), ZOR_ERR_OUT_OF_FILE, "Failed to get chunk buffer size \n"},
      {kNqc, BuildNqc({}), ZOR_ERR_INVALID_ARG, "Failed to assign chunk buffers \n"},
      {kNqc, patched(40, 0), ZOR_ERR_UNSUPPORTED, "Failed to read core chunks \n"},
      {kZorcs, truncated, ZOR_ERR_INVALID_FILE, "Invalid zorcs file\n"},
      {kZorcs, {0x00}, ZOR_ERR_INVALID_FILE, "Invalid zorcs file\n"},
      {kZorcs, {}, ZOR_OK, ""},
      // Unknown fields of every wire type, the last a group around something that looks like a model.
      {kZorcs,
       {0x20, 0x80, 1, 0x21, 0x1A, 99, 0, 0, 0, 0, 0, 0, 0x25, 0x1A, 99, 0, 0, 0x23, 0x1A, 1, 0x1A, 0x24},
       ZOR_OK,
       ""},
  };
  for (const auto& c : cases) {
    UseBytes(c.kind, c.file);
    EXPECT_EQ(Call(kShow), c.result) << c.printed;
    EXPECT_EQ(m_Printed, c.printed);
  }
}

// In both files an entry claims a record larger than the whole file.
TEST_F(FileLayer, TellsAShortDataChunkFromAFileThatWasCutOff) {
  const struct {
    uint32_t id;
    TestModelSet small, large;
    size_t storedLog2LengthAt;  // in the small set's entry
  } cases[] = {
      {kRoomId, {{MakeRoom(1, 0x6, 16)}, {}}, {{MakeRoom(1, 0x6, 1024)}, {}}, 40 + 8 + 44},
      {kEqId, {{}, {MakeHeadphoneEq(1, 16)}}, {{}, {MakeHeadphoneEq(1, 128)}}, 40 + 8 + 24},
  };
  for (const auto& c : cases) {
    FileBytes overclaiming = BuildNqc(c.small);
    PatchU32(overclaiming, c.storedLog2LengthAt, 12);
    UseBytes(kNqc, overclaiming);
    EXPECT_EQ(Set(c.id, 0), ZOR_ERR_INVALID_ARG) << c.id;

    FileBytes cutOff = BuildNqc(c.large);
    cutOff.resize(cutOff.size() / 2);
    UseBytes(kNqc, cutOff);
    EXPECT_EQ(Set(c.id, 0), ZOR_ERR_OUT_OF_FILE) << c.id;
  }
}

TEST_F(FileLayer, DoesNotBelieveTheLengthsInAZorcsFile) {
  // A listening model of 64 MB, whose description has 32 MB.
  FileBytes file{0x1A, 0x80, 0x80, 0x80, 0x20, 0x12, 0x80, 0x80, 0x80, 0x10};
  file.resize(100);
  UseBytes(kZorcs, file);
  EXPECT_EQ(Call(kShow), ZOR_ERR_INVALID_FILE);
  const HeapWatch heap;
  Call(kShow);
  EXPECT_LT(heap.BytesAsked(), 100'000u);
}

TEST_F(FileLayer, RefusesAZorcsFileAbove64Megabytes) {
  // One unknown field of 64 MB, which would parse.
  UseBytes(kZorcs, {0x22, 0x80, 0x80, 0x80, 0x20});
  std::filesystem::resize_file("models", 5 + (64 << 20));
  EXPECT_EQ(Call(kShow), ZOR_ERR_INVALID_FILE);
}

TEST_F(FileLayer, KeepsTheFirst255CharactersOfAPath) {
  Use(kNqc, Tiny());
  const std::string path = "." + std::string(248, '/') + "models";
  Set(kNqc, path + std::string(45, 'x'));
  EXPECT_EQ(Call(kShow), ZOR_OK);
  EXPECT_THAT(m_Printed, testing::StartsWith("NQC file " + path + "\n"));
}

TEST_F(FileLayer, PassesOnTheEnginesParameters) {
  for (const uint32_t id : {ZOR_PARAM_NEB_GAIN_I32, kNqc - 1, kDump + 1})
    EXPECT_EQ(Set(id, 0), ZOR_WARN_NOT_APP_PARAM);
}

}  // namespace
