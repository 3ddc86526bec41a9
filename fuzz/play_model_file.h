// What the two file fuzzers do with their input.
#pragma once

#include <cstdint>
#include <span>

// Stores the bytes as a file, names it to the file layer through `fileParameter`, lists and dumps it, selects
// its first rooms and equalisers and plays through each room that the engine takes. Any result code will do.
// Aborts if the virtualiser accepts a block and puts out a sample that is not finite.
void PlayModelFile(uint32_t fileParameter, std::span<const uint8_t> contents);
