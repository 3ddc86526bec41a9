// A technology's parameters as the command line shows and sets them.
#pragma once

#include <vyntech/vyntech.h>

#include <ostream>
#include <string>

// One line for each: its range, default and scale, or its symbols.
void printParameters(IVYNDSP& technology, std::ostream& out);

// Applies "NAME=VALUE". The value is a symbol for an enumeration, any text for a path, and otherwise a whole
// number in the host's units.
void applySetting(IVYNDSP& technology, const std::string& setting);
