# Frame pages through `lorvasil-headless tree` and `js`: trees into frame
# documents, self-framing pages bounded, a quarantined frame, and an HTTP page
# (Python's http.server on 127.0.0.1) that may not frame local files.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME tools.frames
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/frames_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/frames)
  set_tests_properties(tools.frames PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
