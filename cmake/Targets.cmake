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

if(MINGW)
  # GCC keeps the Windows stack aligned to 16 bytes only, yet spills 32-byte vectors as if they were aligned,
  # so every aligned move is assembled as an unaligned one, which is as fast where the data is aligned.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()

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

# vyn_wide_kernels(AVX2|AVX512 <file>...)
#
# Files of the current folder whose every function is compiled for AVX2 with FMA, or for AVX-512 as well,
# and entered only where cpuKernelLevel() allows. All that such a file defines has internal linkage and it
# calls nothing of the standard library, so that the linker can never give plain code a copy built for the
# wider set. A kernel that shares templates with plain code is a function with a target attribute instead,
# flattened, in an ordinary file.
function(vyn_wide_kernels level)
  if(level STREQUAL "AVX2")
    set(options -mavx2 -mfma)
  elseif(level STREQUAL "AVX512")
    # The vectors stay eight lanes wide: AVX-512 is there for its 32 registers.
    set(options -mavx2 -mfma -mavx512f -mavx512vl -mprefer-vector-width=256)
  else()
    message(FATAL_ERROR "vyn_wide_kernels: no instruction set is called '${level}'")
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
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
