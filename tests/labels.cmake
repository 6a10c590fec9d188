# Test labels, for ctest -L LABEL and -LE LABEL: unit, screens, e2e, faults
# and long; `ctest -LE long` leaves out the slow runs (the 20-second key
# fuzz, the package build). A test takes the label of the first pattern its
# name matches, and "unit" when none does, so a new test needs a line here
# only when it is not a unit test and its name matches no pattern yet.
function(qvu_test_label name out)
  set(table
    "^(key_fuzz_long|package_deb)$" long
    # The real program in tmux or on a pseudo-terminal.
    "^(e2e_.*|bytes_per_key|ProgramTest\\..*)$" e2e
    "^[a-z]+_fault_" faults
    # Short runs of the coverage-guided fuzzers (fuzz/, a tree of its own).
    "^fuzz_" faults
    "^screen_pictures$" screens
    # GoogleTest suites that compare screens cell by cell (after the
    # prefix of a parameterised suite, if any).
    "^([A-Za-z0-9_]+/)?(BackupPrompt|EntryField|FatalError(Key|Screen)|FilePicker|Helpers|MainMenu|MenuItems|MoreHint|OpenGivenFile|Picker(LongNames|Messages|Names)|PickWindowTest|Pointer|ScreenValue|SitesFlow|WindowHeight)\\."
      screens
  )
  while(table)
    list(POP_FRONT table pattern label)
    if(name MATCHES "${pattern}")
      set(${out} ${label} PARENT_SCOPE)
      return()
    endif()
  endwhile()
  set(${out} unit PARENT_SCOPE)
endfunction()

# Call at the end of every folder that adds tests (tests/test_labels fails
# while one has tests without a label): labels the tests it added, and has
# ctest label, as it reads them, the tests that gtest_discover_tests finds
# in GoogleTest programs (their names are known only once built).
function(qvu_label_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    qvu_test_label(${test} label)
    set_property(TEST ${test} APPEND PROPERTY LABELS ${label})
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/label_discovered_tests.cmake)
  file(CONFIGURE OUTPUT ${script}
    CONTENT "include([[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]])\nqvu_label_discovered_tests()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Run by ctest after the discovered tests' own files: gtest_discover_tests
# leaves each program's test names in <target>_TESTS.
function(qvu_label_discovered_tests)
  get_cmake_property(variables VARIABLES)
  list(FILTER variables INCLUDE REGEX "_TESTS$")
  foreach(list IN LISTS variables)
    foreach(test IN LISTS ${list})
      qvu_test_label(${test} label)
      set_tests_properties(${test} PROPERTIES LABELS ${label})
    endforeach()
  endforeach()
endfunction()
