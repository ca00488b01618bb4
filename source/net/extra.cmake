# Embeds every file of resources/ into lorvasil_net at build time.
file(GLOB lorvasil_resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
list(FILTER lorvasil_resource_files EXCLUDE REGEX "/extra\\.cmake$")
set(lorvasil_embedded_cpp ${CMAKE_BINARY_DIR}/generated/embedded_resources_data.cpp)
add_custom_command(
  OUTPUT ${lorvasil_embedded_cpp}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/embed_resources.py
          ${CMAKE_SOURCE_DIR}/resources ${lorvasil_embedded_cpp}
  DEPENDS ${lorvasil_resource_files} ${CMAKE_SOURCE_DIR}/tools/embed_resources.py
  COMMENT "Embedding resources/"
  VERBATIM)
target_sources(lorvasil_net PRIVATE ${lorvasil_embedded_cpp})
