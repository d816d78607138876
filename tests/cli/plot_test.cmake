# kalibracja-cli plot: a 777 x 297 PNG drawn with no display at all, and the
# refusals (a file it cannot write: status 1; bad arguments or a name not
# ending in .png: status 2).
include(${CMAKE_CURRENT_LIST_DIR}/cli_checks.cmake)
forget_displays()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The window's picture: 777 x 297.
function(expect_picture path)
  expect_png(${path} 00000309 00000129)
endfunction()

expect_status(0 plot 2501 50 --png ${WORK_DIR}/first.png)
expect_picture(${WORK_DIR}/first.png)
# A platform in the environment that needs a display it does not have: the
# command draws offscreen all the same.
foreach(platform xcb wayland "xcb;wayland")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "QT_QPA_PLATFORM=${platform}" ${CLI} plot
                          2501 50 --png ${WORK_DIR}/platform.png
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "QT_QPA_PLATFORM=${platform}: status ${status}, stderr [${err}]")
  endif()
  expect_picture(${WORK_DIR}/platform.png)
endforeach()
expect_status(0 plot 150 10 --curve=shcal20 --png=${WORK_DIR}/young.png)
expect_picture(${WORK_DIR}/young.png)

# Beyond the curve: the window's picture all the same, and status 1.
expect_status(1 plot 60000 50 --png ${WORK_DIR}/beyond.png)
expect_picture(${WORK_DIR}/beyond.png)
if(NOT err MATCHES "older than IntCal20 reaches")
  message(FATAL_ERROR "plot beyond the curve: ${err}")
endif()

expect_status(1 plot 2501 50 --png ${WORK_DIR}/no-such-folder/plot.png)
if(NOT err MATCHES "no-such-folder/plot.png")
  message(FATAL_ERROR "the refusal does not name the file: ${err}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/folder.png)
expect_status(1 plot 2501 50 --png ${WORK_DIR}/folder.png)

expect_status(2 plot 2501 50)
# The picture is a PNG whatever the name says, so only a .png name is taken.
expect_status(2 plot 2501 50 --png ${WORK_DIR}/x.svg)
expect_status(2 plot 2501 50 --png ${WORK_DIR}/x)
if(EXISTS ${WORK_DIR}/x.svg OR EXISTS ${WORK_DIR}/x)
  message(FATAL_ERROR "a refused plot wrote its picture")
endif()
expect_status(2 plot 2501 --png ${WORK_DIR}/x.png)
expect_status(2 plot 0 50 --png ${WORK_DIR}/x.png)
expect_status(2 plot 2501 50 --png ${WORK_DIR}/x.png --curve nosuchcurve)
expect_status(2 plot 2501 50 --png ${WORK_DIR}/x.png --json)
if(EXISTS ${WORK_DIR}/x.png)
  message(FATAL_ERROR "a refused command wrote its picture")
endif()
expect_status(0 plot --help)
