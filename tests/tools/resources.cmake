# The built-in pages and images: names, decoding, ids and links, and a self
# test showing that the check notices damaged copies.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME resources_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/resources_check.py
            ${CMAKE_SOURCE_DIR}/resources)
  add_test(NAME resources_check_self_test
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/resources_check.py
            --self-test ${CMAKE_SOURCE_DIR}/resources)
endif()
