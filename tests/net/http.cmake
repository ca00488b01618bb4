# The HTTP client against a scripted server on 127.0.0.1 (keep-alive, chunks,
# redirects, Basic credentials, cookies, cut and malformed answers), with curl
# fetching the same bodies and final addresses.
add_test(NAME net_http_against_scripted_server
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/http_check.py $<TARGET_FILE:lorvasil-headless>)
set_tests_properties(net_http_against_scripted_server PROPERTIES
                     ENVIRONMENT "${LORVASIL_TEST_ENVIRONMENT}" TIMEOUT 300)
