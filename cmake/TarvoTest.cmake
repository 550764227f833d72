# tarvo_test(NAME SOURCES a.cpp b.cpp LIBS x y): one GoogleTest program, one CTest entry.
# Tests run with the repository root as working directory, so fixtures are found by
# relative paths like tests/fixtures/site.
function(tarvo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET GTest::gtest_main)
    find_package(GTest REQUIRED)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TARVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tarvo_fuzz(NAME SOURCES a.cpp LIBS x): a libFuzzer target, built only with TARVO_FUZZ.
function(tarvo_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(TARVO_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # scripts/fuzz runs every bin/fuzz_* on tests/fuzz/corpus/<name without fuzz_>.
    if(NOT name MATCHES "^fuzz_")
      set_target_properties(${name} PROPERTIES OUTPUT_NAME fuzz_${name})
    endif()
  endif()
endfunction()
