// Any bytes as an NQC file.

#include "play_model_file.h"
#include "zor_param_ids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlayModelFile(ZOR_PARAM_NEB_APP_NQC_FILE_STR, {data, size});
  return 0;
}
