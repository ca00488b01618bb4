# `lorvasil-headless keys`: typed addresses by the typed-address rules, with
# the transcoding service on and off, checked by decoding what went into the
# service's query with Python's urllib.parse.unquote.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME tools.keys
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/keys_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/keys)
  set_tests_properties(tools.keys PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
