/*
 * Turns a TestModel into the bytes of an NQC file, a .zorcs file or an engine record, all appended
 * to a growing byte vector. An NQC file needs lengths and offsets that aren't known until later,
 * so zeros are written first and patched through PatchU32. A .zorcs file is built from the inside
 * out instead, because a nested message's length goes before its bytes. PutFilters serves NQC
 * files and records, so the two share one layout of filters.
 */
#include "model_builders.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

// Lowest byte first. A negative sample widens to 32 bits and keeps its low bytes, so -2 in 2 bytes
// is FE FF.
void Put(FileBytes& to, uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) to.push_back(static_cast<uint8_t>(value >> 8 * i));
}

void PutText(FileBytes& to, const std::string& text) {
  for (const char c : text) Put(to, c, 1);
}

// The 32 hex digits become 16 bytes in the order of the text, with no swapping of the leading
// groups.
void PutUuid(FileBytes& to, std::string text) {
  std::erase(text, '-');
  for (size_t i = 0; i < 32; i += 2) Put(to, std::stoul(text.substr(i, 2), nullptr, 16), 1);
}

// The exponents of all filters come before the first sample.
void PutFilters(FileBytes& to, const TestModel& model) {
  for (const int16_t exponent : model.exponents) Put(to, exponent, 2);
  for (const int16_t sample : model.samples) Put(to, sample, 2);
}

// Answers where the payload begins, for EndChunk.
size_t BeginChunk(FileBytes& file, const char* id) {
  PutText(file, id);
  Put(file, 0);
  return file.size();
}

// The length sits in the four bytes before the payload, and counts neither itself nor the id.
void EndChunk(FileBytes& file, size_t payload) { PatchU32(file, payload - 4, file.size() - payload); }

// Answers where the offset of the data chunk belongs.
size_t PutEntryChunk(FileBytes& file, const TestModel& model, bool isRoom) {
  const size_t payload = BeginChunk(file, isRoom ? "ZRMC" : "HPEQ");
  Put(file, 0);
  PutUuid(file, model.uuid);
  // Sixteen zero bytes that an equaliser's entry doesn't have.
  if (isRoom) file.resize(file.size() + 16);
  Put(file, model.sampleRate);
  if (isRoom) Put(file, model.pairs);
  // The length is stored as a power of two, 1024 as 10. Another length would lose its odd factor
  // here.
  Put(file, std::countr_zero(model.length));
  if (isRoom) Put(file, model.channelMask);
  // A position, not a pointer, since the vector may move as it grows.
  const size_t dataOffsetField = file.size();
  Put(file, 0);
  Put(file, model.name.size(), 2);
  PutText(file, model.name);
  Put(file, model.extRef ? 0 : 65535, 2);
  Put(file, model.extRef.value_or("").size(), 2);
  PutText(file, model.extRef.value_or(""));
  EndChunk(file, payload);
  return dataOffsetField;
}

void PutDataChunk(FileBytes& file, size_t dataOffsetField, const TestModel& model, bool isRoom) {
  // The offset runs from the start of the file to the chunk's id, not to its payload.
  PatchU32(file, dataOffsetField, file.size());
  const size_t payload = BeginChunk(file, "data");
  PutFilters(file, model);
  // A room of 4096 samples gets three settings, for 1024, 2048 and 4096, with cutoffs 8000, 8001
  // and 8002 by default. A room shorter than 1024 gets none.
  for (uint32_t k = 0; isRoom && (1024u << k) <= model.length; ++k) {
    Put(file, model.reverbCutoff + k);
    Put(file, model.reverbGain + k);
  }
  EndChunk(file, payload);
}

// Protocol buffers are written by hand: a test that linked the generated classes beside the shared library
// would register every schema twice.

void PutVarint(FileBytes& to, uint64_t value) {
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  for (; value >= 0x80; value >>= 7) to.push_back(static_cast<uint8_t>(value | 0x80));
  to.push_back(static_cast<uint8_t>(value));
}

void PutNumberField(FileBytes& message, int field, int64_t value) {
  PutVarint(message, field << 3);
  PutVarint(message, value);
}

template <class Bytes>
void PutBytesField(FileBytes& message, int field, const Bytes& bytes) {
  // The low three bits of a key give the wire type, 2 for bytes with a length and 0 for a plain
  // number. Field 3 here has the key 26.
  PutVarint(message, field << 3 | 2);
  PutVarint(message, bytes.size());
  message.insert(message.end(), bytes.begin(), bytes.end());
}

// What rooms and equalisers share. In both, extType, extRef and coeffTables are consecutive fields.
FileBytes EntryMessage(const TestModel& model, int extTypeField) {
  FileBytes message, table, coefficients;
  PutBytesField(message, 1, model.uuid);
  PutBytesField(message, 2, model.name);
  PutNumberField(message, 4, model.length);
  if (model.extRef) {
    PutNumberField(message, extTypeField, 0);
    PutBytesField(message, extTypeField + 1, *model.extRef);
  }
  // Exponents and samples share one field. Zigzag coding keeps small negative values short: 3
  // becomes 6 and -3 becomes 5, as value >> 15 is -1 for a negative value and flips all the bits.
  for (const auto* values : {&model.exponents, &model.samples})
    for (const int16_t value : *values)
      PutVarint(coefficients, (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 15));
  PutNumberField(table, 1, 2 * model.sampleRate);
  PutBytesField(table, 4, coefficients);
  PutBytesField(message, extTypeField + 2, table);
  return message;
}

TestModel MakeModel(const std::string& kind, uint32_t id, uint32_t pairs, uint32_t length,
                    uint32_t sampleRate) {
  // Room for 36 characters and the terminator.
  char uuid[37];
  std::snprintf(uuid, sizeof uuid, "%08x-0123-4567-89ab-cdef02468ace", id);
  TestModel model;
  model.uuid = uuid;
  model.name = kind + std::to_string(id);
  model.sampleRate = sampleRate;
  model.pairs = pairs;
  model.length = length;
  model.exponents.assign(2 * pairs, 14);
  model.samples.resize(2 * pairs * length);
  return model;
}

}  // namespace

TestModel MakeRoom(uint32_t id, uint32_t channelMask, uint32_t length, uint32_t sampleRate) {
  // One pair of filters for each bit set in the mask, so 0x1F makes five.
  TestModel room = MakeModel("room ", id, std::popcount(channelMask), length, sampleRate);
  room.channelMask = channelMask;
  return room;
}

TestModel MakeHeadphoneEq(uint32_t id, uint32_t length, uint32_t sampleRate) {
  return MakeModel("eq ", id, 1, length, sampleRate);
}

TestModel WithNoise(TestModel model) {
  // Seeding from the UUID makes the noise the same in each run, so a test can build the model
  // again and compare.
  std::seed_seq seed(model.uuid.begin(), model.uuid.end());
  std::mt19937 random(seed);
  // Exponents run from 21 to 24, so no sample exceeds 2^15 / 2^21, or 1/64.
  for (int16_t& exponent : model.exponents) exponent = static_cast<int16_t>(21 + random() % 4);
  for (int16_t& sample : model.samples) sample = static_cast<int16_t>(random());
  return model;
}

FileBytes BuildNqc(const TestModelSet& set) {
  FileBytes file;
  const size_t riff = BeginChunk(file, "RIFF");
  PutText(file, "NEBC");
  const size_t header = BeginChunk(file, "NEBC");
  for (const size_t word :
       {size_t{0x01000000}, size_t{0}, set.rooms.size(), set.headphoneEqs.size(), size_t{0}})
    Put(file, word);
  EndChunk(file, header);

  std::vector<size_t> dataOffsetFields;
  for (const TestModel& room : set.rooms) dataOffsetFields.push_back(PutEntryChunk(file, room, true));
  for (const TestModel& eq : set.headphoneEqs) dataOffsetFields.push_back(PutEntryChunk(file, eq, false));
  // The data chunks must follow the order of the entries above, since each takes the next
  // remembered field.
  auto field = dataOffsetFields.begin();
  for (const TestModel& room : set.rooms) PutDataChunk(file, *field++, room, true);
  for (const TestModel& eq : set.headphoneEqs) PutDataChunk(file, *field++, eq, false);
  // Closed last, so that its length covers all the chunks inside.
  EndChunk(file, riff);
  return file;
}

FileBytes BuildZorcs(const std::vector<TestModelSet>& sets) {
  FileBytes file;
  for (const TestModelSet& set : sets) {
    FileBytes listeningModel;
    for (const TestModel& room : set.rooms) {
      // The shared fields come first and the room's own after them; protocol buffers accept fields
      // in any order.
      FileBytes message = EntryMessage(room, 9);
      PutNumberField(message, 5, room.channelMask);
      PutNumberField(message, 6, room.pairs);
      PutNumberField(message, 7, room.reverbGain);
      PutNumberField(message, 8, room.reverbCutoff);
      PutBytesField(listeningModel, 3, message);
    }
    for (const TestModel& eq : set.headphoneEqs) PutBytesField(listeningModel, 4, EntryMessage(eq, 5));
    PutBytesField(file, 3, listeningModel);
  }
  return file;
}

FileBytes RoomRecord(const TestModel& room) {
  FileBytes record;
  PutUuid(record, room.uuid);
  // The gain goes before the cutoff here, the reverse of the data chunk in an NQC file.
  for (const uint32_t word : {room.channelMask, room.pairs, room.length, room.sampleRate,
                              static_cast<uint32_t>(room.reverbGain), room.reverbCutoff})
    Put(record, word);
  PutFilters(record, room);
  return record;
}

FileBytes HeadphoneEqRecord(const TestModel& eq) {
  FileBytes record;
  PutUuid(record, eq.uuid);
  // The rate goes before the length, the reverse of a room's record.
  Put(record, eq.sampleRate);
  Put(record, eq.length);
  PutFilters(record, eq);
  return record;
}

void PatchU32(FileBytes& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file.at(offset + i) = static_cast<uint8_t>(value >> 8 * i);
}

ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  // create_directory answers false when the directory is already there, so a name in use leads to
  // another try.
  do {
    m_Path = std::filesystem::temp_directory_path() / ("vyntech-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(m_Path));
}

ScratchDirectory::~ScratchDirectory() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(m_Path, ignored);
}

std::string ScratchDirectory::Write(const std::string& name, const FileBytes& bytes) const {
  std::ofstream file(m_Path / name, std::ios::binary);
  // If opening failed, this line throws at once. Later failures throw from write or close, so a
  // test never gets the path of a file cut short.
  file.exceptions(std::ios::failbit | std::ios::badbit);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return (m_Path / name).string();
}
