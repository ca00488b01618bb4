# Decoded pictures checked against Pillow, djpeg and ImageMagick (Debian's
# python3-pil, libjpeg-turbo-progs and imagemagick; Pillow lives in the
# system Python, so the check runs under /usr/bin/python3).
add_test(NAME net_images_against_other_readers
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/images_check.py $<TARGET_FILE:lorvasil-headless>)
set_tests_properties(net_images_against_other_readers PROPERTIES
  ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}" TIMEOUT 300)
