# The js command against SpiderMonkey's own shell on the same library, and
# its fixtures (tests/fixtures/js).
find_package(Python3 COMPONENTS Interpreter)
find_program(LORVASIL_JS_SHELL NAMES js102)
if(Python3_Interpreter_FOUND AND LORVASIL_JS_SHELL)
  add_test(NAME script.js_command
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/js_check.py
                   $<TARGET_FILE:lorvasil-headless> ${LORVASIL_JS_SHELL} ${CMAKE_SOURCE_DIR}/tests/fixtures/js)
  set_tests_properties(script.js_command PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()

# The DOM objects page scripts see (tests/fixtures/dom).
if(Python3_Interpreter_FOUND AND LORVASIL_JS_SHELL)
  add_test(NAME script.dom_objects
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/js_check.py
                   $<TARGET_FILE:lorvasil-headless> ${LORVASIL_JS_SHELL} ${CMAKE_SOURCE_DIR}/tests/fixtures/dom)
  set_tests_properties(script.dom_objects PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()

# The element tree scripts see against Python's html.parser on the same page.
if(Python3_Interpreter_FOUND)
  add_test(NAME script.dom_tree
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/dom_tree_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/dom_tree/page.html
                   ${CMAKE_SOURCE_DIR}/tests/fixtures/dom_tree/frames.html)
  set_tests_properties(script.dom_tree PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
