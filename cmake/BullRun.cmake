# Helpers shared by every module's CMakeLists.txt.

set(BR_WARNINGS -Wall -Wextra -Werror)

# Compile time (docs/build.md): every target of ours compiles its .cpp files in batches (a unity
# build), and the heavy headers that never change (standard library, glm, fmt, json; gtest for
# tests) are precompiled once per build folder and shared by every target. New files join both
# by themselves. Turn either off to check a file's own includes: -DBR_UNITY=OFF -DBR_PCH=OFF.
option(BR_UNITY "Compile each target's sources in batches of BR_UNITY_BATCH" ON)
set(BR_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
option(BR_PCH "Precompile the standard library, glm, fmt, json and gtest headers" ON)

set(BR_PCH_HEADERS <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <optional> <set> <span> <sstream> <string>
  <string_view> <unordered_map> <utility> <vector>
  <glm/glm.hpp> <glm/gtc/quaternion.hpp> <fmt/core.h> <nlohmann/json.hpp>)

# Test programs in the normal build are compiled lighter than the game: line tables only (-g1:
# file and line in backtraces and for breakpoints, no variable locations) and -O1 (the test code
# only drives the game, whose own code keeps -O2 and full debug information). The header the
# tests share must be built the same way.
set(BR_TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)

# The precompiled headers are built once by these two targets; br_library, br_test and br_bench
# reuse them. A reused header needs the same flags and definitions as its user, which is why the
# test one carries BR_SOURCE_DIR and gtest's usage requirements.
if(BR_PCH)
  set(pch_stub ${CMAKE_BINARY_DIR}/br_pch_stub.cpp)
  file(CONFIGURE OUTPUT ${pch_stub} CONTENT "")
  add_library(br_pch_code OBJECT ${pch_stub})
  target_compile_options(br_pch_code PRIVATE ${BR_WARNINGS})
  target_link_libraries(br_pch_code PRIVATE glm::glm nlohmann_json::nlohmann_json fmt::fmt)
  target_precompile_headers(br_pch_code PRIVATE ${BR_PCH_HEADERS})

  add_library(br_pch_test OBJECT ${pch_stub})
  target_compile_options(br_pch_test PRIVATE ${BR_WARNINGS} ${BR_TEST_DEBUG_INFO})
  target_link_libraries(br_pch_test PRIVATE glm::glm nlohmann_json::nlohmann_json fmt::fmt
    GTest::gtest GTest::gmock)
  target_compile_definitions(br_pch_test PRIVATE BR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_precompile_headers(br_pch_test PRIVATE ${BR_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
endif()

# br_compile_fast(TARGET code|test) — the unity batches and the shared precompiled header (and,
# for tests, their lighter debug information).
function(br_compile_fast target kind)
  if(kind STREQUAL test)
    target_compile_options(${target} PRIVATE ${BR_TEST_DEBUG_INFO})
  endif()
  if(BR_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BR_UNITY_BATCH})
    # g++ takes every .cpp of a batch for a header, and warns about each class that uses a type
    # of the .cpp's anonymous namespace (fixtures, pimpls). In a header that is worth a warning;
    # here every .cpp is still included exactly once, so there is nothing to warn about.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(BR_PCH)
    target_precompile_headers(${target} REUSE_FROM br_pch_${kind})
  endif()
endfunction()

# Adds DIR itself (if it has a CMakeLists.txt) or each direct subfolder that has one.
function(br_add_module_dirs dir)
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# br_library(NAME [DIRS folders...] [DEPS targets...]) — a static library of every .cpp under
# the calling folder (or the listed folders, relative to it).
# Includes are rooted at src/, so code writes #include "engine/scene/object.h".
function(br_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;DIRS" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS .)
  endif()
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # A module folder that has no code yet still gives a linkable target.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "")  # written once, so reconfiguring rebuilds nothing
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${BR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  br_compile_fast(${name} code)
endfunction()

# br_test(NAME [DEPS targets...]) — one GoogleTest program of every .cpp under the calling folder.
function(br_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${BR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE BR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  br_compile_fast(${name} test)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT ALSOFT_DRIVERS=null)
endfunction()

# br_bench(NAME [DEPS targets...]) — a Google Benchmark program from the calling folder.
function(br_bench name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${BR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE BR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  br_compile_fast(${name} code)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
