# Every command example of the README, run as typed from the top of the
# checkout and compared with what the README shows.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME readme_examples
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/readme_examples_check.py
            ${CMAKE_SOURCE_DIR}/README.md $<TARGET_FILE:lorvasil-headless>)
  set_tests_properties(readme_examples PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
