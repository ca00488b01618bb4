# Tree builder checks through `lorvasil-headless tree`: the fixtures at chunk
# sizes 1 and 8192, the fixtures' expected trees against the structure Python's
# html.parser gives where the rule sets agree, and large real pages whose A
# hrefs are compared with what html.parser finds.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME document.tree_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tree_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/tree)
  add_test(NAME document.tree_fixtures_against_html_parser
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tree_check.py parser
                   ${CMAKE_SOURCE_DIR}/tests/fixtures/tree)
  add_test(NAME document.tree_real_pages
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tree_check.py hrefs
                   $<TARGET_FILE:lorvasil-headless>)
endif()
