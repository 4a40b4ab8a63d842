# FreeType for the browser build's recorder, compiled by emscripten from Debian's freetype source
# package, which scripts/setup.sh web unpacks into the build folder at the version of the host's
# libfreetype6, Debian's patches applied: the same rasterizer as the desktop's, so that text is
# drawn to the same pixels. Built with FreeType's own CMake files, with none of the optional
# libraries (compressed fonts, PNG bitmaps, HarfBuzz), which a TrueType face does not use, under
# the Freetype::Freetype name that find_package(Freetype) gives on the host.
set(QUILLO_FREETYPE_SOURCE ${CMAKE_BINARY_DIR}/freetype-source CACHE PATH
  "FreeType's source, for the browser build")
if(NOT EXISTS ${QUILLO_FREETYPE_SOURCE}/include/ft2build.h)
  message(FATAL_ERROR "No FreeType source in ${QUILLO_FREETYPE_SOURCE}: scripts/setup.sh web "
                      "unpacks Debian's freetype source package there")
endif()
enable_language(C)
foreach(optional ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  set(FT_DISABLE_${optional} ON CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${QUILLO_FREETYPE_SOURCE} ${CMAKE_BINARY_DIR}/freetype EXCLUDE_FROM_ALL)
# FreeType's code is not ours to keep free of the project's extra warnings. Only the modules
# that a TrueType face is drawn with are registered (cmake/freetype/quillo-ftmodules.h); the
# linker leaves the others out.
target_compile_options(freetype PRIVATE -w)
target_include_directories(freetype PRIVATE ${CMAKE_CURRENT_LIST_DIR}/freetype)
target_compile_definitions(freetype PRIVATE "FT_CONFIG_MODULES_H=<quillo-ftmodules.h>")
add_library(Freetype::Freetype ALIAS freetype)
