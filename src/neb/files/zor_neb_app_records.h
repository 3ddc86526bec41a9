// Builds the engine's records from the messages of a .zorcs file.
//
// The filters come from the first table that names the sample rate, and are the low 16 bits of its coeff_16
// values. A room is taken whole, and an equaliser is cut to 128 samples.
#pragma once

#include <cstdint>
#include <string>

#include "listeningmodel.pb.h"
#include "zor_neb_records.h"

// Bytes of the record; 0 without a table for the rate.
uint64_t zor_neb_app_room_record_size(const com::zor::pb::model::roomModel& room, uint32_t sampleRate);
uint64_t zor_neb_app_headphone_eq_record_size(const com::zor::pb::model::headphoneEq& eq,
                                              uint32_t sampleRate);

// VYN_ERR_NOT_FOUND without a table for the rate or with an empty one, VYN_ERR_INVALID if it is shorter than
// the message says, VYN_ERR_NO_MEMORY if the record does not fit in `bytes`.
int32_t zor_neb_app_build_room_record(const com::zor::pb::model::roomModel& room, ZorNebRoomModelRecord* out,
                                      uint64_t bytes, uint32_t sampleRate);
int32_t zor_neb_app_build_headphone_eq_record(const com::zor::pb::model::headphoneEq& eq,
                                              ZorNebHeadphoneEqRecord* out, uint64_t bytes,
                                              uint32_t sampleRate);

// Reads the pairs of hexadecimal digits in a text of 36 characters, up to a digit that stands alone. Of the
// 16 bytes at `out`, those not filled are 0. True if all were.
bool zor_neb_app_uuid_from_text(const std::string& text, uint8_t* out);
