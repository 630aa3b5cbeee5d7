# Helpers shared by the folders' CMakeLists.

# kestrel_library(NAME folder-library SOURCES ... DEPS ...)
# One static library per folder; the repository root is its include root, so code
# includes "engine/Time.h", "shell/EventManager.h" and so on.
function(kestrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kestrel_test(NAME test-binary SOURCES ... DEPS ... [PROPERTIES ...])
# A GoogleTest binary whose tests ctest lists one by one, with any further test
# properties given.
function(kestrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kestrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM kestrel_test_pch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

# kestrel_unsanitized_test_source(FILE ...)
# A test's own WebSocket peer is Beast code that takes minutes to compile with the
# sanitizers; the code under test keeps them, the test's side goes without.
function(kestrel_unsanitized_test_source)
  if(KESTREL_SANITIZE)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address,undefined" SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# kestrel_benchmark(NAME benchmark-binary SOURCES ... DEPS ...)
# A Google Benchmark binary. `make bench` runs it in full; ctest runs it briefly so that
# it keeps working.
function(kestrel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME ${name}.smoke COMMAND ${name} --benchmark_min_time=0.001)
  set_tests_properties(${name}.smoke PROPERTIES LABELS bench TIMEOUT 300)
endfunction()

# kestrel_fuzz_target(NAME target SOURCES ... DEPS ... DEFINITIONS ...)
# A libFuzzer target with its corpus kept in tests/fuzz/corpus/NAME. In the fuzz build
# (KESTREL_FUZZ, clang) it links libFuzzer and ctest fuzzes it for KESTREL_FUZZ_SECONDS,
# keeping what it finds in the build folder; in every other build it links a replay main
# and ctest replays the kept corpus through it.
function(kestrel_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(KESTREL_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(found ${CMAKE_BINARY_DIR}/fuzz-found/${name})
    file(MAKE_DIRECTORY ${found}/corpus ${found}/crashes)
    add_test(NAME ${name}.fuzz
      COMMAND ${name} -max_total_time=${KESTREL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix=${found}/crashes/ ${found}/corpus ${corpus})
    set_tests_properties(${name}.fuzz PROPERTIES LABELS fuzz TIMEOUT 300)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kestrel_fuzz_replay_main)
    add_test(NAME ${name}.replay COMMAND ${name} ${corpus})
    set_tests_properties(${name}.replay PROPERTIES LABELS fuzz-replay TIMEOUT 300)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
endfunction()
