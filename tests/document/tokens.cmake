# Tokenizer checks through `lorvasil-headless tokens`: the fixtures at several
# chunk sizes, and large real HTML files at chunk sizes 1 and 4096.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME document.tokens_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tokens_check.py fixtures
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/tokens)
  add_test(NAME document.tokens_real_files
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tokens_check.py realfiles
                   $<TARGET_FILE:lorvasil-headless>)
endif()
