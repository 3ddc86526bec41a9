/*
 * Calls the engine through its table of functions, once VYNNEBUtility has been set up on it, and
 * checks that the limit on channel pairs governs both the memory asked for and the rooms accepted.
 */
#include "vyn_neb_util.h"

#include <gtest/gtest.h>

#include "model_builders.h"
#include "zor_neb_app.h"

namespace {

TEST(VirtualiserTable, MakesEnginesWithTheFileLayersLimits) {
  ZorNebApiTable table{};
  VYNNEBUtility utility(&table);
  bool statesChanged = false;
  EXPECT_EQ(utility.Init(44100, &statesChanged), VYN_OK);
  EXPECT_EQ(utility.Process(nullptr, nullptr, 512), VYN_ERR_INVALID);
  EXPECT_EQ(table.create(nullptr), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(table.init(nullptr), ZOR_ERR_INVALID_ARG);

  const uint32_t standardBytes = table.getMemorySize();
  const FileBytes fiveSpeakers = RoomRecord(MakeRoom(1, 0x1F, 16));
  for (const int32_t pairs : {2, 12}) {
    ASSERT_EQ(zor_neb_app_set_param(&table, ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32, &pairs), ZOR_OK);
    EXPECT_EQ(table.getMemorySize() < standardBytes, pairs == 2);
    // Whole 64-bit words, rounded up, keep the block aligned and large enough.
    std::vector<uint64_t> memory(table.getMemorySize() / 8 + 1);
    ASSERT_EQ(table.init(memory.data()), ZOR_OK);
    ASSERT_EQ(table.create(&table.handle), ZOR_OK);
    // One engine comes from create, the other lives in the caller's memory; five pairs exceed a
    // limit of two in both.
    for (void* handle : {table.handle, static_cast<void*>(memory.data())})
      EXPECT_EQ(table.setParam(handle, ZOR_PARAM_NEB_ROOM_MODEL_BIN, fiveSpeakers.data()),
                pairs == 2 ? ZOR_ERR_BUFFER_TOO_SMALL : ZOR_OK);
    EXPECT_EQ(table.deinit(memory.data()), ZOR_OK);
    EXPECT_EQ(table.destroy(table.handle), ZOR_OK);
  }
}

}  // namespace
