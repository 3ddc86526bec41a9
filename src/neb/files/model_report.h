// The listing and the C-source dump of a model file of either kind. All here may throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model_file.h"

enum class ModelKind { Room, HeadphoneEq };

// What is said about one room or equaliser.
struct ModelSummary {
  ModelKind kind;
  uint32_t number;  // among the file's entries of that kind
  const char* name;
  std::string uuid;
  std::optional<uint32_t> channelMask;
  std::optional<uint64_t> recordBytes;
  int32_t extRefType;
  const char* extRef;  // null if there is none
};

// Both write to standard output. The second answers ZOR_ERR_INVALID_ARG.
void listModel(const ModelSummary& model);
int32_t reportNotFound(ModelKind kind);

// "zor-neb-rmtable.c" in the working directory: one array for each record. No text from a model file can
// leave its comment or its identifier, and no two arrays share a name.
class ModelDump {
 public:
  // Replaces an older dump. `fileKind` and `path` say where the records come from.
  ModelDump(const char* fileKind, const char* path);

  bool isOpen() const { return m_File != nullptr; }
  void write(const ModelSummary& model, const ModelRecord& record);

  // ZOR_ERR_FILE_OPEN unless everything reached the file.
  int32_t finish();

 private:
  std::string newArrayName(const ModelSummary& model);

  std::string m_Source;
  File m_File;
  std::map<std::string, uint32_t> m_NameUses;
};
