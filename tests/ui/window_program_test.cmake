# kalibracja --help lists the curves; a wrong argument ends with status 2;
# without a display the program says so, after checking its arguments and
# its curve, instead of aborting in Qt.
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "--help: status ${status}: ${err}")
endif()
foreach(expected "Usage: kalibracja" "intcal20" "shcal20" "marine20" "doi:" "PATH")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "--help does not mention ${expected}: ${out}")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --frobnicate RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR err STREQUAL "")
  message(FATAL_ERROR "--frobnicate: status ${status}, stderr [${err}]")
endif()

# Without any display: the arguments and the curve are still checked first.
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    --unset=QT_QPA_PLATFORM --unset=XDG_SESSION_TYPE)
foreach(case "--bogus|unknown argument \"--bogus\""
        "--curve;/no/such/curve.14c|/no/such/curve.14c"
        "|kalibracja: no display to open the window on \\(DISPLAY is not set\\)")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts -1 expected)
  list(REMOVE_AT parts -1)
  execute_process(COMMAND ${no_display} ${PROGRAM} ${parts} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err MATCHES "${expected}")
    message(FATAL_ERROR "${parts} without a display: status ${status}, stderr [${err}]")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY QT_QPA_PLATFORM=wayland
                        --unset=WAYLAND_DISPLAY ${PROGRAM}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err STREQUAL "kalibracja: no display to open the window on (WAYLAND_DISPLAY is not set)\n")
  message(FATAL_ERROR "wayland without a display: status ${status}, stderr [${err}]")
endif()
execute_process(COMMAND ${no_display} ${PROGRAM} --version RESULT_VARIABLE status
                OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^kalibracja [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "--version: status ${status}, [${out}]")
endif()
# A display named but not there: said, not an abort in Qt.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:64999 --unset=QT_QPA_PLATFORM
                        --unset=WAYLAND_DISPLAY --unset=XDG_SESSION_TYPE ${PROGRAM}
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 20)
if(NOT status EQUAL 2 OR NOT err STREQUAL "kalibracja: no display to open the window on (cannot connect to :64999)\n")
  message(FATAL_ERROR "an unreachable display: status ${status}, stderr [${err}]")
endif()
# --help and --version whose output cannot be written: said, status 1.
foreach(option --help --version)
  execute_process(COMMAND ${PROGRAM} ${option} OUTPUT_FILE /dev/full RESULT_VARIABLE status
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err STREQUAL "kalibracja: writing standard output failed: No space left on device\n")
    message(FATAL_ERROR "${option} > /dev/full: status ${status}, stderr [${err}]")
  endif()
endforeach()
