# The Debian packages the build uses (deps/debian-packages.txt installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
# SDL2, Flite and PocketSphinx are opened at run time on first use
# (port/shared_library.h), so the programs do not link them: their targets
# carry only the headers and compile flags.
add_library(lorvasil_sdl2 INTERFACE)
target_include_directories(lorvasil_sdl2 INTERFACE ${SDL2_INCLUDE_DIRS})
target_compile_options(lorvasil_sdl2 INTERFACE ${SDL2_CFLAGS_OTHER})
target_link_libraries(lorvasil_sdl2 INTERFACE ${CMAKE_DL_LIBS})
add_library(lorvasil::sdl2 ALIAS lorvasil_sdl2)

# The C libraries for images, fonts and compression.  By default the programs
# take them from the packages' static archives: a program then starts without
# the dynamic loader finding, relocating and binding eight more libraries,
# which was most of the start-up time of a short headless command.  Sanitizer
# and fuzzing builds link the shared libraries.
option(LORVASIL_STATIC_C_LIBS
       "Link libpng, libjpeg, zlib, FreeType and fontconfig from their static archives" ON)
if(LORVASIL_SANITIZE OR LORVASIL_FUZZ)
  set(LORVASIL_STATIC_C_LIBS OFF)
endif()
add_library(lorvasil_png INTERFACE)
add_library(lorvasil_jpeg INTERFACE)
add_library(lorvasil_zlib INTERFACE)
add_library(lorvasil_freetype INTERFACE)
add_library(lorvasil_fontconfig INTERFACE)
if(LORVASIL_STATIC_C_LIBS)
  # One list in link order (each archive before those it needs), shared by
  # every target below so that a program's link line names each archive once
  # and in an order that resolves.
  set(static_archives)
  foreach(name fontconfig expat freetype png16 jpeg brotlidec brotlicommon z)
    find_library(LORVASIL_ARCHIVE_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND static_archives ${LORVASIL_ARCHIVE_${name}})
  endforeach()
  add_library(lorvasil_c_archives INTERFACE)
  target_link_libraries(lorvasil_c_archives INTERFACE ${static_archives} m)
  foreach(lib png jpeg zlib freetype fontconfig)
    target_link_libraries(lorvasil_${lib} INTERFACE lorvasil_c_archives)
  endforeach()
  target_include_directories(lorvasil_png INTERFACE ${PNG_INCLUDE_DIRS})
  target_include_directories(lorvasil_jpeg INTERFACE ${JPEG_INCLUDE_DIRS})
  target_include_directories(lorvasil_zlib INTERFACE ${ZLIB_INCLUDE_DIRS})
  target_include_directories(lorvasil_freetype INTERFACE ${FREETYPE_INCLUDE_DIRS})
  target_compile_options(lorvasil_freetype INTERFACE ${FREETYPE_CFLAGS_OTHER})
  target_include_directories(lorvasil_fontconfig INTERFACE ${FONTCONFIG_INCLUDE_DIRS})
  target_compile_options(lorvasil_fontconfig INTERFACE ${FONTCONFIG_CFLAGS_OTHER})
else()
  target_link_libraries(lorvasil_png INTERFACE PNG::PNG)
  target_link_libraries(lorvasil_jpeg INTERFACE JPEG::JPEG)
  target_link_libraries(lorvasil_zlib INTERFACE ZLIB::ZLIB)
  target_link_libraries(lorvasil_freetype INTERFACE PkgConfig::FREETYPE)
  target_link_libraries(lorvasil_fontconfig INTERFACE PkgConfig::FONTCONFIG)
endif()
foreach(lib png jpeg zlib freetype fontconfig)
  add_library(lorvasil::${lib} ALIAS lorvasil_${lib})
endforeach()

# SpiderMonkey: never define DEBUG against the release library.
add_library(lorvasil_mozjs INTERFACE)
target_link_libraries(lorvasil_mozjs INTERFACE PkgConfig::MOZJS)
target_compile_options(lorvasil_mozjs INTERFACE -Wno-invalid-offsetof
  $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
add_library(lorvasil::mozjs ALIAS lorvasil_mozjs)

# Flite ships no pkg-config file.
find_path(FLITE_INCLUDE_DIR flite.h PATH_SUFFIXES flite REQUIRED)
add_library(lorvasil_flite INTERFACE)
target_include_directories(lorvasil_flite INTERFACE ${FLITE_INCLUDE_DIR})
add_library(lorvasil::flite ALIAS lorvasil_flite)

# PocketSphinx and SphinxBase: the pkg-config file names an include folder that
# does not exist, so the target is put together from the folders that do.
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(SPHINXBASE_INCLUDE_DIR sphinxbase/ad.h
          PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
add_library(lorvasil_pocketsphinx INTERFACE)
target_include_directories(lorvasil_pocketsphinx INTERFACE
  ${POCKETSPHINX_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR}/sphinxbase)
add_library(lorvasil::pocketsphinx ALIAS lorvasil_pocketsphinx)

find_package(GTest REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
