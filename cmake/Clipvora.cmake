# clipvora_library(NAME DIR [PUBLIC deps...] [PRIVATE deps...])
# Builds every .cpp under DIR (recursively, main.cpp excluded) into one static library.
# A directory with no sources yet becomes an interface target, so dependants still link.
function(clipvora_library name dir)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
endfunction()

# clipvora_tests(NAME DIR LIBS...): one GoogleTest executable from every .cpp under tests/DIR.
function(clipvora_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Parsing GoogleTest and the standard library once per executable rather than once per file,
  # compiling test files a few at a time, and less optimisation of the test code itself keep the
  # suite's build short on a small machine; the code under test keeps the build's own
  # optimisation. (Helpers in a test file's anonymous namespace must therefore have names of
  # their own, or come from tests/support.)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <filesystem> <fstream> <functional> <memory>
    <optional> <string> <thread> <vector>)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # GCC takes a test fixture in a file's anonymous namespace, included into a batch, for one in a
  # header.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(NOT CLIPVORA_SANITIZE)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  # Tests read the bundle: its files and the images drawn at build time must be in place first.
  foreach(bundle_target clipvora_bundle bundle_images)
    if(TARGET ${bundle_target})
      add_dependencies(${name} ${bundle_target})
    endif()
  endforeach()
  # The temporary folder is the suite's own (tests/CMakeLists.txt), checked empty after the run.
  # Listing a sanitized test program on a busy machine can take longer than the 5 s default.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "CLIPVORA_BUILD_DIR=${CMAKE_BINARY_DIR}" TIMEOUT 120
      ENVIRONMENT_MODIFICATION "TMPDIR=set:${clipvora_test_tmpdir}" FIXTURES_REQUIRED test_tmpdir)
endfunction()

# clipvora_bench(NAME DIR LIBS...): one Google Benchmark executable from every .cpp under bench/DIR.
function(clipvora_bench name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
endfunction()
