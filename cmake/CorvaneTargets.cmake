# Target helpers shared by every folder. A folder is one library: its *.cpp files
# (without *_test.cpp) build the library, its *_test.cpp files one test program
# labelled with the folder's path, so `ctest -L engine/database` runs one area.
#
# Build speed. Every library and test program made here is a unity build: its .cpp
# files are compiled in batches of about CV_UNITY_KB kilobytes of source
# (CV_UNITY_TEST_KB for test programs), in folder
# order, one translation unit per batch (build/<kind>/<folder>/CMakeFiles/
# <target>.dir/Unity/unity_bN_cxx.cxx). The sanitizers make every inline function a
# translation unit uses expensive to compile, and a batch compiles each of them once
# instead of once per file. Batches are by size, not by count, so that touching one
# file recompiles only a few seconds' worth of neighbours; the optimised tree, which
# is built whole and not edited in, takes bigger batches (the top-level CMakeLists.txt).
# bench/BUILD.md has the figures and how to measure them (scripts/buildcost).
#
# What that asks of a .cpp file:
# - File-local names (static functions, `namespace { ... }`, file-level `using`,
#   macros left defined) share one translation unit with the other files of the
#   same folder. Give them names unique within the folder: two files that each
#   define `namespace { double Tol(); }` fail with "redefinition of ... Tol" in
#   unity_bN_cxx.cxx. Batches shift when files are added or grow, so "unique within
#   the folder", not "within the batch". A helper two files need is one inline
#   function in a header of the folder.
# - Include what you use: a file that compiles only because an earlier file of its
#   batch included <map> breaks when the batches shift. Outside headers may bring
#   names of their own into the batch (OpenCASCADE declares a global IsDigit).
# To diagnose, the unity_bN_cxx.cxx named by the error lists the files of the batch;
# `cmake -DCV_UNITY=OFF` builds every file on its own, `-DCV_UNITY_KB=0
# -DCV_UNITY_TEST_KB=0` puts each target in one batch (every clash of a folder at once). To fix, rename the clashing
# name (preferred), or keep a file out of the batches with the NO_UNITY argument of
# cv_library/cv_test (`cv_library(NAME x NO_UNITY odd_one.cpp)`).

set(CV_ROOT ${CMAKE_SOURCE_DIR})

# Adds every direct subfolder that has a CMakeLists.txt, so a new subsystem folder
# joins the build without editing its parent.
function(cv_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Unity build for one target: its .cpp sources in batches of up to CV_UNITY_KB
# kilobytes (a bigger file is a batch of its own); NO_UNITY files on their own.
function(_cv_speed_up target)
  cmake_parse_arguments(A "" "KB" "NO_UNITY" ${ARGN})
  if(NOT DEFINED A_KB)
    set(A_KB ${CV_UNITY_KB})
  endif()
  if(NOT CV_UNITY)
    return()
  endif()
  set(skip)
  foreach(file IN LISTS A_NO_UNITY)
    get_filename_component(path ${file} ABSOLUTE)
    list(APPEND skip ${path})
    set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  math(EXPR limit "${A_KB} * 1024")
  get_target_property(sources ${target} SOURCES)
  set(batch 0)
  set(bytes 0)
  foreach(file IN LISTS sources)
    get_filename_component(path ${file} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$" OR path IN_LIST skip)
      continue()
    endif()
    file(SIZE ${path} size)
    if(bytes GREATER 0 AND limit GREATER 0)
      math(EXPR after "${bytes} + ${size}")
      if(after GREATER limit)
        math(EXPR batch "${batch} + 1")
        set(bytes 0)
      endif()
    endif()
    math(EXPR bytes "${bytes} + ${size}")
    set_source_files_properties(${file} PROPERTIES UNITY_GROUP b${batch})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

function(_cv_folder_label out)
  file(RELATIVE_PATH rel ${CV_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# cv_library(NAME name [DEPS ...] [TEST_DEPS ...] [SUBDIRS dir...] [NO_UNITY file...])
# Sources: *.cpp of this folder (and of the SUBDIRS given) except *_test.cpp.
# NO_UNITY names library or test files built outside the unity batches.
function(cv_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;TEST_DEPS;SUBDIRS;NO_UNITY" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(tglobs ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND tglobs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*_test.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  file(GLOB tests CONFIGURE_DEPENDS ${tglobs})
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_fuzz\\.cpp$")
  if(srcs)
    add_library(${A_NAME} STATIC ${srcs})
    target_include_directories(${A_NAME} PUBLIC ${CV_ROOT})
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
    _cv_speed_up(${A_NAME} NO_UNITY ${A_NO_UNITY})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${CV_ROOT})
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
  if(CV_TESTS AND tests)
    cv_test(NAME ${A_NAME}_tests SOURCES ${tests} DEPS ${A_NAME} ${A_TEST_DEPS} NO_UNITY ${A_NO_UNITY})
  endif()
endfunction()

# cv_test(NAME name SOURCES ... DEPS ... [NO_UNITY file...]): one GoogleTest program,
# labelled with its folder. Every test program links the shared test set-up
# (platform/testing): the offscreen Qt platform, so widget tests need no display, and
# the leak checker's suppressions.
function(cv_test)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;NO_UNITY" ${ARGN})
  _cv_folder_label(label)
  add_executable(${A_NAME} ${A_SOURCES})
  # In the sanitizer tree test batches are twice the size of library batches: an edit
  # of the code under test recompiles none of them, and each batch parses GoogleTest
  # once more.
  _cv_speed_up(${A_NAME} KB ${CV_UNITY_TEST_KB} NO_UNITY ${A_NO_UNITY})
  # Not position-independent: a PIE test program spends a third of its start
  # relocating the sanitizers' tables.
  target_link_options(${A_NAME} PRIVATE -no-pie)
  if(CV_SANITIZE)
    target_compile_options(${A_NAME} PRIVATE ${CV_SANITIZE_TEST_OPT} ${CV_SANITIZE_TEST_CHECKS})
  elseif(NOT CV_FUZZ)
    target_compile_options(${A_NAME} PRIVATE ${CV_RELEASE_TEST_OPT})
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} cv_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  # CV_TESTDATA, the fixture folder, comes from this header; the path is relative so
  # the command line is the same in every checkout (the compiler cache keys on it).
  # A test program that links no library of ours (a plug-in loaded by path) still
  # finds it.
  target_include_directories(${A_NAME} PRIVATE ${CV_ROOT})
  target_compile_options(${A_NAME} PRIVATE -include platform/testing/test_data.h)
  list(LENGTH A_SOURCES files)
  cv_add_gtest_shards(${A_NAME} ${label} ${files})
endfunction()

# cv_add_gtest_shards(program label files): registers a GoogleTest program with CTest
# as a few shards (GoogleTest's own GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX), one per
# test source up to four, and one per six sources beyond that (at most twelve), so
# a shard of a large program stays well inside the per-test time limit on a busy
# machine. Each shard is one process: a sanitized program costs most of a CPU-second
# to start and to leak-check at exit, so a process per test would cost more than the
# tests themselves. Run single tests with the program's --gtest_filter.
function(cv_add_gtest_shards target label files)
  math(EXPR cap "${files} / 6")
  if(cap LESS 4)
    set(cap 4)
  elseif(cap GREATER 12)
    set(cap 12)
  endif()
  set(count ${files})
  if(count GREATER cap)
    set(count ${cap})
  elseif(count LESS 1)
    set(count 1)
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${target}/${i} COMMAND ${target})
    set_tests_properties(${target}/${i} PROPERTIES LABELS ${label}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i};CV_TEST_CLOCK_SPEED=${CV_TEST_CLOCK_SPEED}")
  endforeach()
endfunction()

# Engine subsystem: a static library with hidden symbols, linked whole into libVextral64.so.
function(cv_engine_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;TEST_DEPS;NO_UNITY" ${ARGN})
  cv_library(NAME ${A_NAME} DEPS ${A_DEPS} TEST_DEPS ${A_TEST_DEPS} NO_UNITY ${A_NO_UNITY})
  get_target_property(type ${A_NAME} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY CV_ENGINE_LIBS ${A_NAME})
  endif()
endfunction()

# Operator program subsystem: a static library linked into the Corvane executable.
function(cv_app_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;TEST_DEPS;NO_UNITY" ${ARGN})
  cv_library(NAME ${A_NAME} DEPS ${A_DEPS} TEST_DEPS ${A_TEST_DEPS} NO_UNITY ${A_NO_UNITY})
  set_property(GLOBAL APPEND PROPERTY CV_APP_LIBS ${A_NAME})
endfunction()

# cv_benchmark(NAME name SOURCES ... DEPS ...)
function(cv_benchmark)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  # The sanitizer build only checks that a benchmark still builds and links; its
  # timings come from a release build. Its own sources need no checks there.
  if(CV_SANITIZE)
    target_compile_options(${A_NAME} PRIVATE -fno-sanitize=all -O0)
  endif()
endfunction()

# cv_fuzzer(NAME name SOURCES ... DEPS ... [SEEDS folder...] [SLOW_SEEDS folder...]
#           [SLOW_TIMEOUT seconds]): a libFuzzer program (clang, CV_FUZZ=ON, run by
# scripts/fuzz). In the ordinary build with tests the same sources link a replay driver
# instead, so every fuzz target keeps compiling, and a test runs it over its seed
# folders (testdata/fuzz/NAME, testdata/<area>/fuzz/NAME and the SEEDS given) under the
# build's sanitizers. SLOW_SEEDS are inputs too big for the fuzzer's corpus or once slow
# to read (large real files, findings of quadratic time): a test of their own replays
# them once, failing when it takes longer than SLOW_TIMEOUT seconds (default 60).
# The fuzz build writes each target's seed folders to build/fuzz/fuzz/NAME.seeds, one
# per line, for scripts/fuzz.
function(cv_fuzzer)
  cmake_parse_arguments(A "" "NAME;SLOW_TIMEOUT" "SOURCES;DEPS;SEEDS;SLOW_SEEDS" ${ARGN})
  if(NOT A_SLOW_TIMEOUT)
    set(A_SLOW_TIMEOUT 60)
  endif()
  file(GLOB seeds LIST_DIRECTORIES true ${CV_ROOT}/testdata/fuzz/${A_NAME} ${CV_ROOT}/testdata/*/fuzz/${A_NAME})
  foreach(extra IN LISTS A_SEEDS)
    list(APPEND seeds ${CV_ROOT}/${extra})
  endforeach()
  if(CV_FUZZ)
    add_executable(${A_NAME} ${A_SOURCES})
    # The test set-up's leak suppressions of system libraries (fonts, Qt) hold here too.
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} cv_test_support)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
    # scripts/fuzz finds every target in one folder.
    set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    list(JOIN seeds "\n" seed_lines)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${A_NAME}.seeds "${seed_lines}\n")
  elseif(CV_TESTS)
    add_executable(${A_NAME} ${A_SOURCES} ${CV_ROOT}/fuzz/replay_main.cpp)
    target_include_directories(${A_NAME} PRIVATE ${CV_ROOT})
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} cv_test_support)
    target_link_options(${A_NAME} PRIVATE -no-pie)
    if(CV_SANITIZE)
      target_compile_options(${A_NAME} PRIVATE ${CV_SANITIZE_TEST_OPT})
    endif()
    add_test(NAME ${A_NAME}/seeds COMMAND ${A_NAME} ${seeds})
    # A seed that hangs the reader fails the test in minutes, not at CTest's default.
    set_tests_properties(${A_NAME}/seeds PROPERTIES LABELS fuzz TIMEOUT 300)
    if(A_SLOW_SEEDS)
      set(slow)
      foreach(extra IN LISTS A_SLOW_SEEDS)
        list(APPEND slow ${CV_ROOT}/${extra})
      endforeach()
      add_test(NAME ${A_NAME}/slow_seeds COMMAND ${A_NAME} ${slow})
      set_tests_properties(${A_NAME}/slow_seeds PROPERTIES LABELS fuzz TIMEOUT ${A_SLOW_TIMEOUT})
    endif()
  endif()
endfunction()
