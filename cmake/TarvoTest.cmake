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

# tarvo_fuzz(NAME SOURCES a.cpp LIBS x): a libFuzzer target, built only with TARVO_FUZZ,
# and NAME_short, a short run over its committed seeds in corpus/NAME beside the calling
# CMakeLists.txt, for scripts: ctest -L fuzz. New inputs go to a scratch folder in the
# build tree, never into the committed corpus.
function(tarvo_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(TARVO_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # scripts/fuzz runs every bin/fuzz_* on tests/fuzz/<area>/corpus/<name without fuzz_>.
    if(NOT name MATCHES "^fuzz_")
      set_target_properties(${name} PROPERTIES OUTPUT_NAME fuzz_${name})
    endif()
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}-scratch)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${name}_short COMMAND ${name} -runs=20000 ${scratch} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set_tests_properties(${name}_short PROPERTIES LABELS fuzz)
  endif()
endfunction()
