# lorvasil_library(TARGET FOLDER...): every .cpp below the FOLDERs becomes one
# static library.  A folder that does not exist yet is skipped; a library none
# of whose folders holds a source is not made at all.  A folder may add its own build steps in FOLDER/extra.cmake, which is
# included after all libraries exist (see lorvasil_library_extras).
set(LORVASIL_LIBRARY_FOLDERS "" CACHE INTERNAL "")

function(lorvasil_library target)
  set(sources "")
  foreach(folder ${ARGN})
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    list(FILTER folder_sources EXCLUDE REGEX "/voice_data/|/tests?/")
    list(APPEND sources ${folder_sources})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
      set_property(GLOBAL APPEND PROPERTY LORVASIL_FOLDERS ${folder})
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/source ${CMAKE_SOURCE_DIR})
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
