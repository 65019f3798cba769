# Shared build settings and helpers for every folder of the tree.

add_compile_options(-Wall -Wextra)
# Warnings stop the build only where asked (the test command asks): packagers build with their
# own compilers and flags, where a new compiler's new warning must not stop the build.
if(BM_WERROR)
  add_compile_options(-Werror)
endif()
# g++ 12's optimiser reports "may be used uninitialized" deep inside std::variant and
# std::optional, and overlapping copies inside std::string concatenation at -O3, where there are
# none; those false reports would stop every optimised build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized -Wno-restrict)
endif()

if(BM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(BM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BM_FUZZ needs clang (CXX=clang++)")
  endif()
  # Instrument the libraries under test so the fuzzer sees their coverage.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links in a third of the time of the default linker, and the sanitizer build links a
# hundred programs; it is used wherever the compiler can reach it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" BM_HAVE_LLD)
if(BM_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# bm_library(NAME SOURCES ... DEPS ...): one static library of the engine or the game.
function(bm_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# bm_test(NAME LABELS label... SOURCES ... DEPS ... [SERIAL] [TIMEOUT s]): a GoogleTest binary
# registered with CTest. The first label is the top folder (platform, server, match, ...); slow
# end-to-end tests add e2e. SERIAL tests run alone: real-time matches must not share the CPU with a
# parallel test run.
function(bm_test name)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT" "LABELS;SOURCES;DEPS" ${ARGN})
  if(NOT BM_TESTS)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES})
  # A test program's sources are compiled together, a few to a unit: most of each test file's
  # compile time is the headers it shares with its neighbours. Names private to a test file
  # (anonymous namespaces) must therefore differ between the files of one program.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  list(GET A_LABELS 0 first_label)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${first_label}" TIMEOUT ${A_TIMEOUT}
               ENVIRONMENT "BM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 120)
  # A list does not survive the discovery script's property handling, so tests with several
  # labels (and serial ones) get their properties from a script that CTest reads after the
  # discovered tests.
  list(LENGTH A_LABELS label_count)
  if(label_count GREATER 1 OR A_SERIAL)
    set(extra "")
    if(A_SERIAL)
      set(extra " RUN_SERIAL TRUE")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${script}
      "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${A_LABELS}\"${extra})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# bm_bench(NAME SOURCES ... DEPS ...): a Google Benchmark binary (never run by the tests).
function(bm_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# bm_fuzz(NAME SOURCES ... DEPS ...): a libFuzzer target.
function(bm_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY BM_FUZZ_TARGETS ${name})
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt.
function(bm_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
