# The built-in pages and images: names, decoding, ids and links; a self test
# showing that the check notices damaged copies; the committed images are
# what tools/make_images.py draws; and the pages' scripts run in
# SpiderMonkey's own shell (js102 comes with libmozjs-102-dev).
find_package(Python3 COMPONENTS Interpreter)
find_program(LORVASIL_JS_SHELL NAMES js102)
if(Python3_Interpreter_FOUND)
  set(resources_check ${CMAKE_SOURCE_DIR}/tests/tools/resources_check.py)
  add_test(NAME resources_check
    COMMAND ${Python3_EXECUTABLE} ${resources_check} ${CMAKE_SOURCE_DIR}/resources)
  add_test(NAME resources_check_self_test
    COMMAND ${Python3_EXECUTABLE} ${resources_check} --self-test ${CMAKE_SOURCE_DIR}/resources)
  add_test(NAME resources_images_up_to_date
    COMMAND ${Python3_EXECUTABLE} ${resources_check} --up-to-date ${CMAKE_SOURCE_DIR}/resources)
  if(LORVASIL_JS_SHELL)
    add_test(NAME resources_scripts
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/resources_scripts_check.py
              ${LORVASIL_JS_SHELL} ${CMAKE_SOURCE_DIR}/resources)
  endif()
endif()
