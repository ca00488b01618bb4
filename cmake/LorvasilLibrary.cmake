# lorvasil_library(TARGET FOLDER): every .cpp below FOLDER becomes one static
# library.  A folder may add its own build steps in FOLDER/extra.cmake, which is
# included after all libraries exist (see lorvasil_library_extras).
set(LORVASIL_LIBRARY_FOLDERS "" CACHE INTERNAL "")

function(lorvasil_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/voice_data/|/tests?/")
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/generated/${target}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// ${folder} has no sources yet.\n")
    endif()
    set(sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/source ${CMAKE_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY LORVASIL_FOLDERS ${folder})
endfunction()

function(lorvasil_library_extras)
  get_property(folders GLOBAL PROPERTY LORVASIL_FOLDERS)
  foreach(folder ${folders})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/extra.cmake)
      include(${CMAKE_SOURCE_DIR}/${folder}/extra.cmake)
    endif()
  endforeach()
  if(EXISTS ${CMAKE_SOURCE_DIR}/resources/extra.cmake)
    include(${CMAKE_SOURCE_DIR}/resources/extra.cmake)
  endif()
endfunction()
