# Test labels, for ctest -L LABEL and -LE LABEL. Every test carries one,
# given where its program or script is added, not guessed from its name:
#   unit     the parts in-process, without a screen: the fast loop
#   screens  the screens in-process, cell by cell, and the screen pictures
#   process  the real programs started as child processes (the verbs, the
#            program on a pseudo-terminal), and the terminal session in
#            forked children on pseudo-terminals
#   e2e      the real program in tmux
#   faults   the file steps under injected faults
#   build    builds with cmake (the layers' include paths, the install rules)
#   scripts  setup.sh, run.sh and the labels themselves, run as scripts
#   habits   the house's habits read from the sources: the format, the
#            layers' includes
#   long     the slow runs: the 20-second key fuzz, the package build
#   web      the browser build's site in headless chromium
# `ctest -LE long` leaves out the slow runs, `ctest -L unit` is the quick one.
set(QVU_TEST_LABELS unit screens process e2e faults build scripts habits long web CACHE INTERNAL "the test labels")

function(qvu_check_label label)
  if(NOT label IN_LIST QVU_TEST_LABELS)
    message(FATAL_ERROR "test label \"${label}\" is none of: ${QVU_TEST_LABELS}")
  endif()
endfunction()

#   qvu_label(<label> <test>...)
# after add_test: the tests' label.
function(qvu_label label)
  qvu_check_label(${label})
  set_tests_properties(${ARGN} PROPERTIES LABELS ${label})
endfunction()

#   qvu_discover_tests(<GoogleTest program> <label> [TIMEOUT <seconds>] [LOCK <name>])
# gtest_discover_tests, every test of the program with the label (and,
# with LOCK, run one at a time with the others that name it).
function(qvu_discover_tests target label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT;LOCK" "")
  qvu_check_label(${label})
  set(properties LABELS ${label})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_LOCK)
    list(APPEND properties RESOURCE_LOCK ${arg_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
endfunction()

# Called at the end of every folder that adds tests: a test added there
# without a label stops the configuration. (The tests of the GoogleTest
# programs are only known once built; test_labels counts theirs.)
function(qvu_check_labels)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      message(FATAL_ERROR "test ${test} has no label: give it one with qvu_label() where it is added")
    endif()
  endforeach()
endfunction()
