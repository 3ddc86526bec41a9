/*
 * Leaves creation by name to the shared helper and processing to the base class, and traces the
 * frame count and result of each object's first block, even if that block failed.
 */
#include "VYNTech_UtilCalvo.h"

#include "VYNAPOUtils.h"
#include "VYNDebugTrace.h"

bool VYNTech_Calvo::Create(const char* name, IVYNDSP** out) {
  return VYNAPOUtils::CreateTechnology<VYNTech_Calvo>(name, out);
}

bool VYNTech_Calvo::Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) {
  const bool processed = VYNTech_UtilBase::Process(in, out, frames);
  if (m_LogFirstProcess) {
    const VYNDebugTrace site{"VYNTech_UtilCalvo", 12, "VYNTech_Calvo::Process"};
    VYNDebugTrace::PrintWide(&site, L"nFrames=%d, status = %d", static_cast<int>(frames), processed ? 1 : 0);
    m_LogFirstProcess = false;
  }
  return processed;
}
