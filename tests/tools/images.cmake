# Pages with pictures through `lorvasil-headless layout`, `png` and `keys`:
# the pictures are made by the check (PNG and GIF written with the encoders
# of tools/make_images.py), the layout print and the taps on image maps are
# compared with tests/fixtures/images, and the drawings are read back pixel
# by pixel.  Rebaseline: images_check.py TOOL FOLDER --rebaseline.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME tools.images
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/images_check.py
                   $<TARGET_FILE:lorvasil-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/images)
  set_tests_properties(tools.images PROPERTIES ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}")
endif()
