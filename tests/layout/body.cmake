# The BODY's box through `lorvasil-headless layout`, `png` and `keys`: the
# pages of tests/fixtures/body at 240 and 800 pixels (view-sized body and
# background, nobackground, margins and paddings, a tall page, lists) and the
# focus moving over links with Enter following one against BASE.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME layout.body_box
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/body_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/body)
  set_tests_properties(layout.body_box PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
