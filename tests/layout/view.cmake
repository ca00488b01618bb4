# View checks through `lorvasil-headless view`: the scripts under
# tests/fixtures/view against their expected output, the dirty-rectangle
# list against a plain pixel model over random invalidations, and random
# scripts whose handlers delete displays, which must all run to their end.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME layout.view_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/view_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/view)
  add_test(NAME layout.view_dirty_pixels
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/view_check.py pixels
                   $<TARGET_FILE:lorvasil-headless>)
  add_test(NAME layout.view_random_scripts
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/view_check.py scripts
                   $<TARGET_FILE:lorvasil-headless>)
  set_tests_properties(layout.view_fixtures layout.view_dirty_pixels layout.view_random_scripts
                       PROPERTIES
                       ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
