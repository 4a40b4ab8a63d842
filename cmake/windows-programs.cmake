# What each Windows program carries besides its own code. Its resources, compiled with windres
# (the toolchain file's RC compiler) and linked into its .exe: a manifest, the project's icon,
# and version information from project()'s one version. The icon is made here from
# data/quillo.svg at the sizes Windows asks for (the 256-pixel one kept as PNG, as Explorer
# reads it), with rsvg-convert and icotool, which scripts/setup.sh windows installs. And the
# console's UTF-8 while it runs (kit/win32/utf8_console.cpp).
enable_language(RC)

# Who the programs come from, in their version information and the installer's entry in
# "Apps and features". A placeholder until there is a publisher to name.
set(QUILLO_PUBLISHER "Quillo developers" CACHE STRING "The publisher the Windows programs name")
string(SUBSTRING "${QUILLO_RELEASE_DATE}" 0 4 QUILLO_COPYRIGHT_YEAR)

find_program(QUILLO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QUILLO_ICOTOOL icotool REQUIRED)

set(quillo_windows_dir ${PROJECT_BINARY_DIR}/windows)
set(QUILLO_ICON_FILE ${quillo_windows_dir}/quillo.ico)
set(quillo_icon_sizes 16 24 32 48 64 256)
set(quillo_icon_pngs)
set(quillo_icon_commands)
foreach(size ${quillo_icon_sizes})
  set(png ${quillo_windows_dir}/icon-${size}.png)
  list(APPEND quillo_icon_pngs ${png})
  list(APPEND quillo_icon_commands
    COMMAND ${QUILLO_RSVG_CONVERT} --width ${size} --height ${size}
      ${PROJECT_SOURCE_DIR}/data/quillo.svg -o ${png})
endforeach()
list(FILTER quillo_icon_pngs EXCLUDE REGEX "-256[.]png$")
add_custom_command(OUTPUT ${QUILLO_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quillo_windows_dir}
  ${quillo_icon_commands}
  COMMAND ${QUILLO_ICOTOOL} --create --output=${QUILLO_ICON_FILE} ${quillo_icon_pngs}
    --raw=${quillo_windows_dir}/icon-256.png
  DEPENDS ${PROJECT_SOURCE_DIR}/data/quillo.svg
  COMMENT "Making the Windows icon from data/quillo.svg"
  VERBATIM)
add_custom_target(quillo_windows_icon DEPENDS ${QUILLO_ICON_FILE})

# quillo_windows_program(TARGET NAME DESCRIPTION): the manifest and the resource script for
# NAME.exe, made from data/windows/, and the UTF-8 console, added to TARGET's sources.
function(quillo_windows_program target name description)
  set(QUILLO_RESOURCE_NAME ${name})
  set(QUILLO_RESOURCE_DESCRIPTION ${description})
  set(QUILLO_RESOURCE_MANIFEST ${quillo_windows_dir}/${name}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/quillo.manifest.in
    ${QUILLO_RESOURCE_MANIFEST} @ONLY)
  set(script ${quillo_windows_dir}/${name}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/quillo.rc.in ${script} @ONLY)
  set_source_files_properties(${script} PROPERTIES
    OBJECT_DEPENDS "${QUILLO_ICON_FILE};${QUILLO_RESOURCE_MANIFEST}")
  target_sources(${target} PRIVATE ${script} ${PROJECT_SOURCE_DIR}/kit/win32/utf8_console.cpp)
  add_dependencies(${target} quillo_windows_icon)
endfunction()

quillo_windows_program(quillo quillo "Quillo puzzle solver")
quillo_windows_program(quillo-generate quillo-generate "Quillo puzzle generator")
quillo_windows_program(quillo-check quillo-check "Quillo puzzle checker")
