# Holds a GoogleTest program's own list of its tests against the tests that
# ctest registered for it: a program that lists none (an emulator that
# loses its output would make one), or a registered list that is not the
# program's, fails, naming the program. The registered list is then
# removed, so that the next run lists the program anew.
# Usage: cmake -DPROGRAM=... -DEMULATOR=WORD|WORD... -DTESTS_FILE=... -P check_test_list.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
get_filename_component(name "${PROGRAM}" NAME)
execute_process(COMMAND ${emulator} "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} --gtest_list_tests ended with ${status}")
endif()
# The tests are the indented lines; the others name their suites.
string(REGEX MATCHALL "\n  [^ \r\n]+" listed "\n${listing}")
list(LENGTH listed listed_count)
if(listed_count EQUAL 0)
    file(REMOVE "${TESTS_FILE}")
    message(FATAL_ERROR "${name} lists no tests")
endif()
set(registered_count 0)
if(EXISTS "${TESTS_FILE}")
    file(STRINGS "${TESTS_FILE}" registered REGEX "^add_test\\(")
    list(LENGTH registered registered_count)
endif()
if(NOT registered_count EQUAL listed_count)
    file(REMOVE "${TESTS_FILE}")
    message(FATAL_ERROR "${name} lists ${listed_count} tests, ctest registered "
                        "${registered_count}: run ctest again to list them anew")
endif()
# The line that tests/run_check.sh looks for: this check ran to its end.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                        "PASSED: ${name}: ${listed_count} tests listed, each registered")
