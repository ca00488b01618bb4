# Computed style answers through `lorvasil-headless style`: the fixtures of
# tests/fixtures/style against their expected output.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME document.style_fixtures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/style_check.py check
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/style)
  set_tests_properties(document.style_fixtures PROPERTIES ENVIRONMENT
                       "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LORVASIL_HEADLESS=1")
endif()
# BODY's outer HTML of every HTML file under /usr/share/doc against the tree
# it was written from (Python's html.parser) and the tree it builds again.
if(Python3_Interpreter_FOUND)
  add_test(NAME document.outer_html_real_pages
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/markup_check.py
                   $<TARGET_FILE:lorvasil-headless>)
  set_tests_properties(document.outer_html_real_pages PROPERTIES TIMEOUT 900 ENVIRONMENT
                       "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LORVASIL_HEADLESS=1")
endif()
