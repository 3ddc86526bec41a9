# The README shows examples/minimal_host.cpp whole, so that what a reader copies is known to build and run.
file(READ ${ROOT}/README.md readme)
file(READ ${ROOT}/examples/minimal_host.cpp host)
string(FIND "${readme}" "```cpp\n${host}```" position)
if(position EQUAL -1)
  message(FATAL_ERROR "The host in README.md differs from examples/minimal_host.cpp")
endif()
