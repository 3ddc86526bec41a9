// Why a technology refused: the checks that the host can make before the first block, and the causes that it
// names. A refusal is found out on a second object of the same technology, so the one that renders is not
// touched by the trial.
#pragma once

#include <vyntech/vyntech.h>

#include <string>
#include <vector>

#include "debug_lines.h"
#include "library.h"
#include "parameters.h"

struct Session {
  const Library& library;
  std::string technology;
  uint32_t channels;
  uint32_t rate;
  std::string layout;  // empty unless the channels are the loudspeakers of a virtualiser's layout
  std::string input;

  // After Init answered false: the rates that the technology takes and the conversion to run, or the
  // channels it does not take.
  std::string whyInitRefused() const;

  // After `setting` was refused, with what the library wrote meanwhile and the settings before it: what the
  // technology takes instead, found on a second object. For the virtualiser's room and equaliser, the file
  // and the cause.
  std::string whySettingRefused(IVYNDSP& object, const VYNParamDesc& parameter, const Setting& setting,
                                const std::vector<Setting>& before, const DebugCapture& capture) const;

  // Whether a new object, initialised with that many channels and given the settings, processes a block of
  // silence.
  bool playsSilence(const std::vector<Setting>& settings, uint32_t channelCount) const;
  std::string whySilenceRefused(const std::vector<Setting>& settings) const;

 private:
  // A new object of the technology, initialised at that rate and given the settings; false if Init refused.
  bool prepare(IVYNDSP& trial, uint32_t trialRate, const std::vector<Setting>& settings) const;
  // What the technology takes of the parameter, given the settings before it; nothing where it cannot be
  // told.
  std::string whatItTakes(const VYNParamDesc& parameter, const Setting& setting,
                          const std::vector<Setting>& before) const;
  // The rates at which the technology takes the setting; for a room, those of its tables.
  std::vector<uint32_t> ratesTaking(const VYNParamDesc& parameter, const Setting& setting,
                                    const std::vector<Setting>& before) const;
};
