# Run after a window test program is built (cmake -P): lists its tests and
# writes the CTest entries that run them, one process per group of about
# GROUP_SIZE tests (GoogleTest's own sharding: every n-th test of the
# program, so that slow and quick tests spread evenly over the groups).
#
# Variables: TEST_EXECUTABLE, CTEST_FILE, PREFIX, GROUP_SIZE, TIMEOUT,
# WORKING_DIRECTORY, LABELS and ENVIRONMENT (lists with ";" written as "|").

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# Test lines are indented, suite lines are not.
string(REGEX MATCHALL "\n  [^ \n]+" tests "\n${listing}")
list(LENGTH tests count)
math(EXPR groups "(${count} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
if(groups LESS 1)
  set(groups 1)
endif()

string(REPLACE "|" ";" labels "${LABELS}")
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(script "# ${count} tests of ${TEST_EXECUTABLE} in ${groups} group(s)\n")
foreach(i RANGE 1 ${groups})
  if(groups EQUAL 1)
    set(name "${PREFIX}")
  else()
    set(name "${PREFIX}.${i}of${groups}")
  endif()
  math(EXPR index "${i} - 1")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]\n"
    "  LABELS \"${labels}\"\n"
    "  ENVIRONMENT \"${environment};GTEST_TOTAL_SHARDS=${groups};GTEST_SHARD_INDEX=${index}\"\n"
    "  RESOURCE_GROUPS display:1\n"
    "  TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
