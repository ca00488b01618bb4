# The chrome through `lorvasil-headless js --chrome` and `keys --chrome`: the
# fixtures of tests/fixtures/chrome, the file natives against Python's
# UTF-16 codec, and keys sent as the window sends them.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME shell.chrome_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/chrome_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/chrome)
  add_test(NAME shell.chrome_natives
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/chrome_check.py natives
                   $<TARGET_FILE:lorvasil-headless>)
  add_test(NAME shell.chrome_keys
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/chrome_check.py keys
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/chrome)
  set_tests_properties(shell.chrome_fixtures shell.chrome_natives shell.chrome_keys
                       PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
