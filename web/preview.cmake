# Makes the link previews' picture, 1200 x 630: a frame of a recorded show, the board at its own
# size on the page's light ground, with the program's name and one line about it beside it.
# cmake -DRECORDER=quillo -DCONVERT=convert -DPUZZLE=file -DFRAME=n -DWORK=folder -DOUTPUT=png
#   -DTITLE_FONT=ttf -DTEXT_FONT=ttf -DTAGLINE=text -P preview.cmake
foreach(name RECORDER CONVERT PUZZLE FRAME WORK OUTPUT TITLE_FONT TEXT_FONT TAGLINE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "preview.cmake needs -D${name}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE errors
    RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${failed}\n${errors}")
  endif()
endfunction()

# The show as the desktop program records it; each frame after the first holds only what
# changed, so the frames up to the one shown are laid over each other.
run(${RECORDER} --record ${WORK}/show.gif ${PUZZLE})
math(EXPR before "${FRAME} - 1")
run(${CONVERT} "${WORK}/show.gif[0-${FRAME}]" -coalesce -delete 0-${before} ${WORK}/board.png)

# The board in its gray frame, centred in height; the name and the line in the page's colours.
run(${CONVERT} -size 1200x630 "xc:#f3f4f7"
  "(" ${WORK}/board.png -bordercolor "#8a909c" -border 1 ")" -geometry +62+62 -composite
  -font ${TITLE_FONT} -pointsize 104 -fill "#1b1e24" -annotate +630+245 Quillo
  "(" -size 520x -background none -font ${TEXT_FONT} -pointsize 36 -fill "#4b5260"
    "caption:${TAGLINE}" ")" -geometry +634+290 -composite
  -strip -define png:exclude-chunks=date,time PNG24:${OUTPUT}.new)
file(RENAME ${OUTPUT}.new ${OUTPUT})
