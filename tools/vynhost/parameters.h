// A technology's parameters as the command line shows and sets them.
#pragma once

#include <vyntech/vyntech.h>

#include <ostream>
#include <string>

// One line for each: its range, default and scale, or its symbols, and the value that the technology starts
// with where that is not the default. The technology has been through Init and nothing else.
void printParameters(IVYNDSP& technology, std::ostream& out);

struct Setting {
  std::string name;
  std::string value;
};

// "NAME=VALUE"; throws for anything else.
Setting parseSetting(const std::string& text);

// Throws for a name that the technology lacks, naming the nearest that it has.
const VYNParamDesc& findParameter(IVYNDSP& technology, const std::string& name);

// Sets the value, which is a symbol for an enumeration, any text for a path, and otherwise a whole number in
// the host's units, and answers whether the technology took it. Throws, saying why, for a value of the wrong
// form. A number outside the stated range is passed on all the same; with `warn`, standard error says so if
// it is taken, as it does for a number that sets less than a hundredth of its parameter's unit.
bool trySetting(IVYNDSP& technology, const VYNParamDesc& parameter, const std::string& value, bool warn);

// The stated range of a number, "0 to 100", or nothing for an enumeration or a text.
std::string statedRange(IVYNDSP& technology, const VYNParamDesc& parameter);
bool outsideStatedRange(IVYNDSP& technology, const VYNParamDesc& parameter, const std::string& value);
