# Line breaking through `lorvasil-headless lines`: the fixtures under
# tests/fixtures/lines, a greedy breaker written in Python over the extents
# `text` prints for the same font file, and 1 MB texts that must end in
# seconds.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME layout.lines_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/lines_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/lines)
  add_test(NAME layout.lines_greedy
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/lines_check.py greedy
                   $<TARGET_FILE:lorvasil-headless> /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf)
  add_test(NAME layout.lines_large
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/lines_check.py large
                   $<TARGET_FILE:lorvasil-headless>)
  set_tests_properties(layout.lines_fixtures layout.lines_greedy layout.lines_large
                       PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
