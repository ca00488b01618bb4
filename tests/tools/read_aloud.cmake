# `lorvasil-headless read-aloud` on the pages of tests/fixtures/read_aloud,
# held against Python's html.parser and spoken into WAV files.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME tools.read_aloud
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/read_aloud_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/read_aloud)
  set_tests_properties(tools.read_aloud PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
