# CSS checks through `lorvasil-headless css`: the fixtures at chunk sizes 1, 7
# and whole, and real style sheets against what tinycss2 reads in them.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME layout.css_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/css_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/css)
  add_test(NAME layout.css_real_sheets
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/css_check.py real
                   $<TARGET_FILE:lorvasil-headless>)
endif()
