# kalibracja-cli figure: the three formats written with no display at all and
# nothing on stderr, the PDF rendered by pdftoppm at its size, and the
# refusals (a name of another format or a bad option: status 2, nothing
# written; a file it cannot write: status 1, an earlier file kept).
include(${CMAKE_CURRENT_LIST_DIR}/cli_checks.cmake)
forget_displays()
unset(ENV{XDG_RUNTIME_DIR})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(quiet_on_success TRUE)

# PNG: 1000 x 600 unless asked otherwise.
expect_status(0 figure 2500 50 --out ${WORK_DIR}/f.png)
expect_png(${WORK_DIR}/f.png 000003e8 00000258)
expect_status(0 figure 2500 50 --out ${WORK_DIR}/small.PNG --size 640x400 --years cal-bp
              --id OxA-1)
expect_png(${WORK_DIR}/small.PNG 00000280 00000190)

# SVG: the ranges and the axis stay text (in the historical era: the
# window's 770BC is 771 BC).
expect_status(0 figure 2500 50 --out ${WORK_DIR}/f.svg --id "S<1>&2")
file(READ ${WORK_DIR}/f.svg svg)
foreach(expected "<?xml" "viewBox=\"0 0 1000 600\"" ">771–726 BC<" ">93.7%<" ">cal BC/AD<"
        ">S&lt;1&gt;&amp;2: 2500 ± 50 BP, IntCal20<" "doi:10.1017/RDC.2020.41")
  string(FIND "${svg}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "f.svg lacks ${expected}")
  endif()
endforeach()

# PDF: one page of 640 x 400 pixels at 96 per inch, which pdftoppm renders.
find_program(PDFINFO pdfinfo REQUIRED)
find_program(PDFTOPPM pdftoppm REQUIRED)
expect_status(0 figure 600 40 --curve marine20 --delta-r -150 --delta-r-error 30 --size 640x400
              --out ${WORK_DIR}/f.pdf)
execute_process(COMMAND ${PDFINFO} ${WORK_DIR}/f.pdf OUTPUT_VARIABLE info RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT info MATCHES "Pages: +1\n" OR NOT info MATCHES "Page size: +480 x 300 pts")
  message(FATAL_ERROR "f.pdf: ${info}")
endif()
execute_process(COMMAND ${PDFTOPPM} -r 96 -png -singlefile ${WORK_DIR}/f.pdf ${WORK_DIR}/page
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pdftoppm could not render f.pdf")
endif()
expect_png(${WORK_DIR}/page.png 00000280 00000190)

# Refusals before anything is drawn.
expect_status(2 figure 2500 50 --out ${WORK_DIR}/f.txt)
expect_status(2 figure 2500 50 --out ${WORK_DIR}/f)
expect_status(2 figure 2500 50)
expect_status(2 figure 2500 50 --out ${WORK_DIR}/g.png --size 640)
expect_status(2 figure 2500 50 --out ${WORK_DIR}/g.png --size 100x100)
expect_status(2 figure 2500 50 --out ${WORK_DIR}/g.png --years bp)
expect_status(2 figure 2500 0 --out ${WORK_DIR}/g.png)
expect_status(1 figure 60000 50 --out ${WORK_DIR}/g.png)
expect_status(2 figure 2500 50 --out ${WORK_DIR}/g.png --curve nosuchcurve)
foreach(name f.txt f g.png)
  if(EXISTS ${WORK_DIR}/${name})
    message(FATAL_ERROR "a refused command wrote ${name}")
  endif()
endforeach()

# A file it cannot write: the message names it; a protected file stays.
expect_status(1 figure 2500 50 --out ${WORK_DIR}/no-such-folder/f.png)
if(NOT err MATCHES "no-such-folder/f.png")
  message(FATAL_ERROR "the refusal does not name the file: ${err}")
endif()
file(WRITE ${WORK_DIR}/kept.svg "earlier")
file(CHMOD ${WORK_DIR}/kept.svg PERMISSIONS OWNER_READ)
expect_status(1 figure 2500 50 --out ${WORK_DIR}/kept.svg)
file(READ ${WORK_DIR}/kept.svg kept)
if(NOT kept STREQUAL "earlier")
  message(FATAL_ERROR "a failed figure changed kept.svg")
endif()
expect_status(0 figure --help)
