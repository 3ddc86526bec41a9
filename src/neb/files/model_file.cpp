#include "model_file.h"

#include <sys/stat.h>

#include "zor_result.h"

int32_t readModelFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& contents) {
  // Asked first, since opening a pipe would wait for its writer. On Windows std::filesystem would take the
  // path in another encoding than fopen does.
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return ZOR_ERR_FILE_OPEN;
  const File file(std::fopen(path, "rb"));
  if (!file) return ZOR_ERR_FILE_OPEN;

  const auto size = static_cast<uint64_t>(status.st_size);
  if (size > maxBytes) return ZOR_ERR_INVALID_FILE;
  contents.resize(size);
  return size == 0 || std::fread(contents.data(), 1, size, file.get()) == size ? ZOR_OK : ZOR_ERR_READ_FAILED;
}
