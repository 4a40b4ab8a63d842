# Writes HEADER from the page's numbers in LIBRARY (web_library.js): a static_assert for each
# kind of event and each key it numbers, against the kit's own numbers in kit/events.h, so that
# a build fails when either side changes alone. Fails itself when KEYS names a key that KEY
# does not number, or when OTHER is not the last key.
# Usage: cmake -DLIBRARY=web_library.js -DHEADER=page_numbers.h -P page_numbers.cmake
cmake_minimum_required(VERSION 3.22)
file(READ ${LIBRARY} library)

function(page_table name out)
  string(FIND "${library}" "\n    ${name}: {" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY}: no ${name} table")
  endif()
  string(SUBSTRING "${library}" ${start} -1 rest)
  string(FIND "${rest}" "}," end)
  string(SUBSTRING "${rest}" 0 ${end} table)
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

set(checks "")
# The kinds of event: the names in capitals, each with its number, from the comment that says
# they are the kit's numbers down to the KEY table.
string(FIND "${library}" "as the kit numbers them" start)
string(FIND "${library}" "\n    KEY: {" end)
if(start EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "${LIBRARY}: no kinds of event before the KEY table")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${library}" ${start} ${length} kind_lines)
string(REGEX MATCHALL "\n    [A-Z][A-Z_]*: [0-9]+," kinds "${kind_lines}")
if(NOT kinds)
  message(FATAL_ERROR "${LIBRARY}: no kinds of event")
endif()
foreach(kind IN LISTS kinds)
  string(REGEX MATCH "([A-Z_]+): ([0-9]+)" kind "${kind}")
  string(APPEND checks "static_assert(kit::WindowEvent::${CMAKE_MATCH_1} == ${CMAKE_MATCH_2},\n"
                       "              \"web_library.js numbers the event ${CMAKE_MATCH_1} "
                       "${CMAKE_MATCH_2}, the kit otherwise\");\n")
endforeach()

# The keys, and the highest number among them, which must be OTHER's.
page_table(KEY key_table)
string(REGEX MATCHALL "[A-Z][A-Z_]*: [0-9]+" keys "${key_table}")
set(names "")
set(highest -1)
set(highest_name "")
foreach(key IN LISTS keys)
  string(REGEX MATCH "([A-Z_]+): ([0-9]+)" key "${key}")
  list(APPEND names ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_2 GREATER highest)
    set(highest ${CMAKE_MATCH_2})
    set(highest_name ${CMAKE_MATCH_1})
  endif()
  string(APPEND checks "static_assert(static_cast<int>(kit::Key::${CMAKE_MATCH_1}) == ${CMAKE_MATCH_2},\n"
                       "              \"web_library.js numbers the key ${CMAKE_MATCH_1} "
                       "${CMAKE_MATCH_2}, the kit otherwise\");\n")
endforeach()
if(NOT highest_name STREQUAL "OTHER")
  message(FATAL_ERROR "${LIBRARY}: KEY must number OTHER last, not ${highest_name}")
endif()
list(LENGTH names count)
string(APPEND checks "static_assert(static_cast<int>(kit::Key::OTHER) + 1 == ${count},\n"
                     "              \"web_library.js numbers ${count} keys, the kit another count\");\n")

# What the browser's key names stand for must be keys the page numbers.
page_table(KEYS browser_keys)
string(REGEX MATCHALL ": '[^']*'" meanings "${browser_keys}")
foreach(meaning IN LISTS meanings)
  string(REGEX REPLACE "^: '(.*)'$" "\\1" meaning "${meaning}")
  if(NOT meaning IN_LIST names)
    message(FATAL_ERROR "${LIBRARY}: KEYS names the key '${meaning}', which KEY does not number")
  endif()
endforeach()

set(header "// Made by the build from kit/web/web_library.js (kit/web/page_numbers.cmake): the page's
// numbers for the kit's events and keys, each held against the kit's own.
#pragma once

#include \"kit/events.h\"

${checks}")
# Written only when it changes, so that what includes it is not rebuilt for nothing.
if(EXISTS ${HEADER})
  file(READ ${HEADER} previous)
endif()
if(NOT previous STREQUAL header)
  file(WRITE ${HEADER} "${header}")
endif()
