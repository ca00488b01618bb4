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
add_library(lorvasil::freetype ALIAS PkgConfig::FREETYPE)
add_library(lorvasil::fontconfig ALIAS PkgConfig::FONTCONFIG)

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
