# Registers the cases of one GoogleTest executable with ctest, one entry per test suite.
# Run after each link of the executable (cmake -P), so suites added to the sources are picked
# up at build time. A process per suite, not per case: each process pays the sanitizers' start,
# the GL driver's set-up and the engine's singletons, which cost far more than most cases.
#
# Input variables:
#   EXECUTABLE    the test executable
#   PREFIX        what every entry's name starts with ("test_render." gives "test_render.Suite")
#   FILTER        the cases to register (a --gtest_filter pattern); "*" registers every case
#   WORKING_DIRECTORY, LABELS, RESOURCE_LOCK, ENVIRONMENT, TIMEOUT, COST
#                 the entries' properties (COST may be empty: no cost given)
#   OUTPUT        the ctest file written
#
# Where FILTER picks some cases only, an entry names its suite's picked cases one by one, so it
# runs exactly those and no case added to the suite later slips in unpicked.

foreach(required EXECUTABLE PREFIX FILTER OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "GxTestSuites.cmake needs ${required}")
  endif()
endforeach()

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listingErrors
  RESULT_VARIABLE listingResult)
if(NOT listingResult EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${EXECUTABLE} failed (${listingResult}):\n${listing}\n${listingErrors}")
endif()

# The listing: a suite's line ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."), then its
# cases indented by two spaces ("  Case" or "  Case/1  # GetParam() = ..."). Anything else
# (a log line printed while the executable starts) is skipped.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ #]+)")
    if(suite STREQUAL "")
      continue()
    endif()
    list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  else()
    set(suite "")
  endif()
endforeach()

set(script "# Made by GxTestSuites.cmake from ${EXECUTABLE} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  if(FILTER STREQUAL "*")
    set(suiteFilter "${suite}.*")
  else()
    list(TRANSFORM cases_${suite} PREPEND "${suite}." OUTPUT_VARIABLE picked)
    list(JOIN picked ":" suiteFilter)
  endif()
  set(name "${PREFIX}${suite}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suiteFilter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES"
    " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " LABELS [==[${LABELS}]==]"
    " RESOURCE_LOCK [==[${RESOURCE_LOCK}]==]"
    " ENVIRONMENT [==[${ENVIRONMENT}]==]"
    " TIMEOUT ${TIMEOUT})\n")
  if(NOT "${COST}" STREQUAL "")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST ${COST})\n")
  endif()
  # A suite whose every case is disabled runs nothing: shown as such, not as a pass.
  set(enabled "${cases_${suite}}")
  list(FILTER enabled EXCLUDE REGEX "^DISABLED_")
  if(suite MATCHES "^DISABLED_|/DISABLED_" OR NOT enabled)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
