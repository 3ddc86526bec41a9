#include "zor_neb_app_records.h"

#include <gmock/gmock.h>

#include <vector>

#include "vyn_result.h"

namespace {

using com::zor::pb::model::headphoneEq;
using com::zor::pb::model::roomModel;
using Words = std::vector<uint16_t>;

// Each value is its own position.
template <class Message>
auto& AddTable(Message& message, int32_t sampleRate, int count) {
  auto& table = *message.add_coefftables();
  table.set_samplerate(sampleRate);
  for (int i = 0; i < count; ++i) table.add_coeff_16(i);
  return table;
}

int32_t Build(const roomModel& room, uint32_t sampleRate, Words& record) {
  record.resize(zor_neb_app_room_record_size(room, sampleRate) / 2);
  return zor_neb_app_build_room_record(room, reinterpret_cast<ZorNebRoomModelRecord*>(record.data()),
                                       2 * record.size(), sampleRate);
}

int32_t Build(const headphoneEq& eq, uint32_t sampleRate, Words& record) {
  record.resize(zor_neb_app_headphone_eq_record_size(eq, sampleRate) / 2);
  return zor_neb_app_build_headphone_eq_record(eq, reinterpret_cast<ZorNebHeadphoneEqRecord*>(record.data()),
                                               2 * record.size(), sampleRate);
}

TEST(ZorcsRecords, TakeTheLow16BitsOfTheFirstTableThatNamesTheRate) {
  roomModel room;
  room.set_numpairs(1);
  room.set_brirlength(1);
  AddTable(room, 0, 4).clear_samplerate();
  AddTable(room, 44100, 0);
  auto& table = AddTable(room, 48000, 4);
  table.set_coeff_16(2, -2);
  table.set_coeff_16(3, 0x12345);
  AddTable(room, 48000, 6);

  Words record;
  ASSERT_EQ(Build(room, 48000, record), VYN_OK);
  EXPECT_THAT(Words(record.begin() + 20, record.end()), testing::ElementsAre(0, 1, 0xFFFE, 0x2345));
  EXPECT_EQ(
      zor_neb_app_build_room_record(room, reinterpret_cast<ZorNebRoomModelRecord*>(record.data()), 47, 48000),
      VYN_ERR_NO_MEMORY);
  for (const uint32_t rate : {0, 44100, 32000})
    EXPECT_EQ(Build(room, rate, record), VYN_ERR_NOT_FOUND) << rate;
}

TEST(ZorcsRecords, RefuseARoomTableShorterThanItsMessageSays) {
  const struct {
    uint32_t pairs, length;
    int values;
    bool accepted;
  } cases[] = {{2, 10, 44, true},          {2, 10, 50, true},          {2, 10, 43, false},
               {2, 0xFFFFFFFF, 44, false}, {0x80000000, 1, 44, false}, {0x80000000, 0xFFFFFFFF, 44, false}};
  for (const auto& c : cases) {
    roomModel room;
    room.set_numpairs(c.pairs);
    room.set_brirlength(c.length);
    AddTable(room, 48000, c.values);
    Words record;
    EXPECT_EQ(Build(room, 48000, record) == VYN_OK, c.accepted)
        << c.pairs << " x " << c.length << " in " << c.values;
  }
}

TEST(ZorcsRecords, CutAnEqualiserTo128SamplesAndRefuseAShortTable) {
  const struct {
    uint32_t length;
    int values;
    uint16_t usedLength;  // 0 if refused
    uint16_t firstRight;
  } cases[] = {{100, 202, 100, 102}, {128, 258, 128, 130}, {512, 1026, 128, 514},  {129, 301, 128, 151},
               {100, 201, 0, 0},     {512, 1025, 0, 0},    {0x80000000, 300, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " in " << c.values);
    headphoneEq eq;
    eq.set_ihpirlength(c.length);
    AddTable(eq, 48000, c.values);
    Words record;
    ASSERT_EQ(Build(eq, 48000, record) == VYN_OK, c.usedLength != 0);
    if (c.usedLength == 0) continue;

    Words expected{0, 0, 0, 0, 0, 0, 0, 0, 48000, 0, c.usedLength, 0};
    for (uint16_t i = 0; i < 2 + c.usedLength; ++i) expected.push_back(i);
    for (uint16_t i = 0; i < c.usedLength; ++i) expected.push_back(c.firstRight + i);
    EXPECT_EQ(record, expected);
  }
}

TEST(ZorcsRecords, ReadAUuidUpToADigitThatStandsAlone) {
  const struct {
    const char* text;
    bool whole;
    ZorUuid bytes;
  } cases[] = {
      {"0102030A-0b0C-0708-090a-F1f2f3f4f5f6",
       true,
       {1, 2, 3, 10, 11, 12, 7, 8, 9, 10, 241, 242, 243, 244, 245, 246}},
      {"01020304-5-67-0708-090a-f1f2f3f4f5f6", false, {1, 2, 3, 4}},
      {"01020304-0506-0708-090a-f1f2f3f4f5-6",
       false,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 241, 242, 243, 244, 245}},
      {"01020304-0506-0708-090a-f1f2f3f4f5f6f7", false, {}},
  };
  for (const auto& c : cases) {
    ZorUuid bytes;
    bytes.fill(0xAA);
    EXPECT_EQ(zor_neb_app_uuid_from_text(c.text, bytes.data()), c.whole) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

}  // namespace
