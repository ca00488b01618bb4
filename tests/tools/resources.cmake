# The built-in pages and images: names, decoding, ids and links, a self test
# showing that the check notices damaged copies, and the pages' scripts run
# in SpiderMonkey's own shell (js102 comes with libmozjs-102-dev).
find_package(Python3 COMPONENTS Interpreter)
find_program(LORVASIL_JS_SHELL NAMES js102)
if(Python3_Interpreter_FOUND)
  add_test(NAME resources_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/resources_check.py
            ${CMAKE_SOURCE_DIR}/resources)
  add_test(NAME resources_check_self_test
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/resources_check.py
            --self-test ${CMAKE_SOURCE_DIR}/resources)
  if(LORVASIL_JS_SHELL)
    add_test(NAME resources_scripts
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/resources_scripts_check.py
              ${LORVASIL_JS_SHELL} ${CMAKE_SOURCE_DIR}/resources)
  endif()
endif()
