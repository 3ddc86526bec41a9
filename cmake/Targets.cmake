# How everything here is compiled, and the functions that declare a target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# Arithmetic is done as written: levellers and limiters decide on thresholds, so a multiply and an add
# that the compiler fused would become an audibly different decision.
add_compile_options(-ffp-contract=off -fno-math-errno)

set(VYN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Werror)
# In the library itself, no precision is gained or lost without a cast that says so.
set(VYN_PRECISION_WARNINGS -Wconversion -Wno-sign-conversion -Wdouble-promotion)

# vyn_library(<name> SOURCES <file>... USES <target>...)
#
# One folder of the library. Its headers are found by their bare names, and only by the targets that
# name it under USES, so an include that runs against the layers does not compile.
function(vyn_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_USES})
  target_compile_options(${name} PRIVATE ${VYN_WARNINGS} ${VYN_PRECISION_WARNINGS})
endfunction()

# vyn_program(<name> SOURCES <file>... USES <target>...)
function(vyn_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_USES})
  target_compile_options(${name} PRIVATE ${VYN_WARNINGS})
endfunction()

# vyn_test(<name> SOURCES <file>... USES <target>...)
#
# The tests of one folder, as build/<preset>/tests/<name>.
function(vyn_test name)
  vyn_program(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vyn_test_support GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()
