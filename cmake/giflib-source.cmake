# giflib for a cross build (Windows, and the browser build's recorder), compiled with the cross
# compiler from Debian's giflib source package, which scripts/setup.sh unpacks into the build
# folder. Only the library's own files are built (decoding, encoding, colour maps, errors and the
# encoder's hash table), as one static library under the GIF::GIF name that find_package(GIF)
# gives on the host.
set(QUILLO_GIFLIB_SOURCE ${CMAKE_BINARY_DIR}/giflib-source CACHE PATH "giflib's source, for cross builds")
if(NOT EXISTS ${QUILLO_GIFLIB_SOURCE}/gif_lib.h)
  message(FATAL_ERROR "No giflib source in ${QUILLO_GIFLIB_SOURCE}: scripts/setup.sh windows "
                      "(or web) unpacks Debian's giflib source package there")
endif()
enable_language(C)
add_library(quillo_giflib STATIC
  ${QUILLO_GIFLIB_SOURCE}/dgif_lib.c
  ${QUILLO_GIFLIB_SOURCE}/egif_lib.c
  ${QUILLO_GIFLIB_SOURCE}/gif_err.c
  ${QUILLO_GIFLIB_SOURCE}/gif_hash.c
  ${QUILLO_GIFLIB_SOURCE}/gifalloc.c
  ${QUILLO_GIFLIB_SOURCE}/openbsd-reallocarray.c
)
# giflib's own flags; its code is not ours to keep free of the project's extra warnings.
set_target_properties(quillo_giflib PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
target_compile_options(quillo_giflib PRIVATE -w)
target_include_directories(quillo_giflib SYSTEM PUBLIC ${QUILLO_GIFLIB_SOURCE})
add_library(GIF::GIF ALIAS quillo_giflib)
