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
