# What the command-line scripts share: a tool that has no display to draw
# on, its runs with their status checked, and a PNG's size read from its
# header. Included by the *_test.cmake scripts; not a test itself.

# Takes away every display the tool could find: what it draws, it draws
# offscreen all the same.
function(forget_displays)
  unset(ENV{QT_QPA_PLATFORM})
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
endfunction()

# Runs the CLI with ARGN and checks that it ends with `expected_status`; a
# refusal must say why on stderr. Sets `out` and `err`. With
# `quiet_on_success` set by the script, a success must print nothing on
# stderr.
function(expect_status expected_status)
  execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE error)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}: ${error}")
  endif()
  if(quiet_on_success AND expected_status EQUAL 0 AND NOT error STREQUAL "")
    message(FATAL_ERROR "${ARGN}: printed [${error}] on stderr")
  endif()
  if(NOT expected_status EQUAL 0 AND NOT error MATCHES "kalibracja-cli: ")
    message(FATAL_ERROR "${ARGN}: no message on stderr")
  endif()
  set(out "${output}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

# The PNG signature, then the header chunk's width and height (big-endian,
# as hexadecimal text).
function(expect_png path width_hex height_hex)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} was not written")
  endif()
  file(READ ${path} head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 8 width)
  string(SUBSTRING "${head}" 40 8 height)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width STREQUAL "${width_hex}"
     OR NOT height STREQUAL "${height_hex}")
    message(FATAL_ERROR "${path}: not a PNG of ${width_hex} x ${height_hex} pixels (${head})")
  endif()
endfunction()
