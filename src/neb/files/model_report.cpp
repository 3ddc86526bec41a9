/*
 * Turns a ModelSummary into one line of text, which listModel prints and ModelDump puts in a
 * comment above each record's array. The constructor opens the dump, each write adds one array,
 * and finish closes it and tells whether the output arrived. Neither write nor finish tests the
 * stream, so isOpen has to be asked first.
 */
#include "model_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "zor_result.h"

namespace {

constexpr char kDumpFileName[] = "zor-neb-rmtable.c";
constexpr size_t kWordsPerLine = 16;
constexpr size_t kUuidCharactersInName = 8;

// Like the other texts from a file, it ends at its first terminator.
std::string_view uuidOf(const ModelSummary& model) {
  // Without a terminator, find gives npos and the whole text is kept. The view points into
  // `model`, which must outlive it.
  return std::string_view(model.uuid).substr(0, model.uuid.find('\0'));
}

std::string describe(const ModelSummary& model) {
  std::string text = model.kind == ModelKind::Room ? "Room " : "Headphone ";
  text += std::to_string(model.number) + ": Name=" + model.name + " UUID=";
  text += uuidOf(model);
  if (model.channelMask) {
    std::array<char, 32> mask{};
    std::snprintf(mask.data(), mask.size(), " ChannelMask=0x%08x", *model.channelMask);
    text += mask.data();
  }
  if (model.recordBytes) text += " Bytes=" + std::to_string(*model.recordBytes);
  return text;
}

// Not by <cctype>, whose answers depend on the host's locale.
bool unsafeInComment(unsigned char c) { return c == '*' || c < ' ' || c == '\x7f'; }
bool unsafeInName(char c) {
  return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// With every '*' replaced, no text can form the mark that closes the comment.
void writeComment(std::FILE* file, std::string text) {
  std::replace_if(text.begin(), text.end(), unsafeInComment, '_');
  std::fprintf(file, "/* %s */\n", text.c_str());
}

}  // namespace

void listModel(const ModelSummary& model) {
  // Only a size ends the first line, and a reference does not end the second.
  std::printf("%s%s        extRefType=%d%s", describe(model).c_str(), model.recordBytes ? "\n" : "",
              model.extRefType, model.extRef != nullptr ? model.extRef : "\n");
}

int32_t reportNotFound(ModelKind kind) {
  std::fputs(kind == ModelKind::Room ? "Room model not found\n" : "Headphone EQ not found\n", stdout);
  return ZOR_ERR_INVALID_ARG;
}

ModelDump::ModelDump(const char* fileKind, const char* path)
    : m_Source(std::string(fileKind) + " file " + path), m_File(std::fopen(kDumpFileName, "wb")) {}

void ModelDump::write(const ModelSummary& model, const ModelRecord& record) {
  std::FILE* file = m_File.get();
  writeComment(file, m_Source);
  writeComment(file, describe(model));
  std::fprintf(file, "const unsigned short %s[%s] =\n{", newArrayName(model).c_str(),
               std::to_string(record.size()).c_str());
  for (size_t i = 0; i < record.size(); ++i)
    std::fprintf(file, "%s 0x%04x,", i % kWordsPerLine == 0 ? "\n   " : "", record[i]);
  std::fputs("\n};\n", file);
}

int32_t ModelDump::finish() {
  // Asked before closing, which ends the stream. fclose can still fail while flushing, and release
  // keeps FileCloser from closing the file twice.
  const bool written = std::ferror(m_File.get()) == 0;
  const bool closed = std::fclose(m_File.release()) == 0;
  return written && closed ? ZOR_OK : ZOR_ERR_FILE_OPEN;
}

// Two rooms with the stem 0a1b2c3d become room_0x0a1b2c3d and room_0x0a1b2c3d_2. The suffixed name
// is counted as well, so a later entry whose own stem matches it gets a further suffix.
std::string ModelDump::newArrayName(const ModelSummary& model) {
  std::string stem(uuidOf(model).substr(0, kUuidCharactersInName));
  std::replace_if(stem.begin(), stem.end(), unsafeInName, '_');
  std::string name = (model.kind == ModelKind::Room ? "room_0x" : "headphone_0x") + stem;
  // A short stem with its suffix may be another entry's whole stem, hence the loop.
  for (uint32_t uses = ++m_NameUses[name]; uses > 1; uses = ++m_NameUses[name])
    name.append("_").append(std::to_string(uses));
  return name;
}
