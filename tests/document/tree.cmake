# Tree builder checks through `lorvasil-headless tree`: the fixtures at chunk
# sizes 1 and 8192, and large real pages whose A hrefs are compared with what
# Python's html.parser finds.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME document.tree_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tree_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/tree)
  add_test(NAME document.tree_real_pages
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tree_check.py hrefs
                   $<TARGET_FILE:lorvasil-headless>)
endif()
