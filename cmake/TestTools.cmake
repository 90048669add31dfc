# The tools the tests need, looked for once. The program builds without any
# of them; one status line says what the tests lack and what is left out.
# ./test.sh installs them all (tests/prerequisites.sh).
#
#   GoogleTest  the unit tests (tests/CMakeLists.txt)
#   python3     the end-to-end tests and the include check
#   tmux        the screen tests, which skip without it

find_package(GTest QUIET)
find_package(Python3 3.8 COMPONENTS Interpreter QUIET)
find_program(LISTGEN_TMUX tmux)
mark_as_advanced(LISTGEN_TMUX)

set(listgen_test_gaps "")
if(NOT GTest_FOUND)
  list(APPEND listgen_test_gaps "GoogleTest (the unit tests are left out)")
endif()
if(NOT Python3_Interpreter_FOUND)
  list(APPEND listgen_test_gaps "python3 (the end-to-end tests are left out)")
endif()
if(NOT LISTGEN_TMUX)
  list(APPEND listgen_test_gaps "tmux (the screen tests will skip)")
endif()
if(listgen_test_gaps)
  list(JOIN listgen_test_gaps ", " listgen_test_gaps)
  message(STATUS "The tests lack ${listgen_test_gaps}; the program builds all the same, "
                 "and ./test.sh installs what is missing")
endif()
