# kalibracja-cli and the curves: ages beyond what a curve reaches are said,
# never shown as a date; curve names and files that give no curve are
# refused at once with what is wrong; the older and post-bomb curves and
# the mixed curves are there.
file(MAKE_DIRECTORY ${WORK_DIR})
function(run expected_status)
  execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 20)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
function(expect_equal what got expected)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${what}: [${got}], expected [${expected}]")
  endif()
endfunction()

# The window's method: a message on stderr naming the end and what the curve
# reaches, exit status 1; JSON keeps its object with an error_message.
set(older "kalibracja-cli: the age 60000 BP is older than IntCal20 reaches (about 50190 BP)\n")
set(younger "kalibracja-cli: the age 10 BP is younger than IntCal20 reaches (about 100 BP)\n")
run(1 calibrate 60000 10 --method window)
expect_equal("older" "${out}${err}" "${older}")
run(1 calibrate 10 10 --method window)
expect_equal("younger" "${out}${err}" "${younger}")
run(1 calibrate 60000 10 --json --method window)
string(JSON message GET "${out}" error_message)
expect_equal("json message" "kalibracja-cli: ${message}\n" "${older}")
string(JSON text GET "${out}" text)
expect_equal("json text" "${text}" "0AD - 0AD")
run(0 calibrate 45000 50 --method window)
expect_equal("45000 BP" "${out}" "45511BC - 45136BC\n")

# listing writes nothing, not even with --rsi; plot writes the window's picture.
file(REMOVE "${WORK_DIR}/Data beyond.rsi")
execute_process(COMMAND ${CLI} listing 60000 10 --rsi beyond WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_equal("listing status" "${status}" "1")
expect_equal("listing" "${out}${err}" "${older}")
if(EXISTS "${WORK_DIR}/Data beyond.rsi")
  message(FATAL_ERROR "listing beyond the curve wrote a file")
endif()
file(REMOVE ${WORK_DIR}/beyond.png)
run(1 plot 10 10 --png ${WORK_DIR}/beyond.png)
expect_equal("plot" "${err}" "${younger}")
if(NOT EXISTS ${WORK_DIR}/beyond.png)
  message(FATAL_ERROR "plot beyond the curve wrote no picture")
endif()

# The standard method: more than 4 combined sigmas beyond the curve is
# refused the same way; near an end, the result carries a note.
run(1 calibrate 234 15 --method standard --curve marine20 --delta-r 262 --delta-r-error 47)
expect_equal("marine" "${err}"
             "kalibracja-cli: the age -28 BP is younger than Marine20 reaches (about 600 BP)\n")
run(1 calibrate 60000 50 --method standard --json)
string(JSON message GET "${out}" error_message)
expect_equal("standard json" "${message}"
             "the age 60000 BP is older than IntCal20 reaches (about 50190 BP)")
run(0 calibrate 49000 500 --method standard)
if(NOT out MATCHES "\nnote    the distribution is cut by the older end of IntCal20 \\(cal BP 55000\\)\n$")
  message(FATAL_ERROR "no note near the old end: [${out}]")
endif()
run(0 calibrate 49000 500 --method standard --json)
string(JSON note GET "${out}" note)
expect_equal("json note" "${note}"
             "the distribution is cut by the older end of IntCal20 (cal BP 55000)")

# Curve names and files.
run(0 calibrate 2500 50 --curve intcal13)
run(0 calibrate 2500 50 --method standard --curve IntCal04 --json)
string(JSON curve GET "${out}" curve)
expect_equal("intcal04" "${curve}" "IntCal04")
run(0 calibrate 150 30 --method standard --curve shcal20+bomb-sh1-2 --json)
string(JSON curve GET "${out}" curve)
expect_equal("joined" "${curve}" "SHCal20 + Post-bomb SH1-2")
run(2 calibrate 2500 50 --curve intcal21)
if(NOT err MATCHES "^kalibracja-cli: unknown curve \"intcal21\"")
  message(FATAL_ERROR "unknown curve: [${err}]")
endif()
run(2 calibrate 2500 50 --curve ${WORK_DIR}/none.14c)
expect_equal("missing" "${err}"
             "kalibracja-cli: the curve file ${WORK_DIR}/none.14c does not exist\n")
run(2 calibrate 2500 50 --curve ${WORK_DIR})
expect_equal("folder" "${err}" "kalibracja-cli: ${WORK_DIR} is a directory, not a curve file\n")
find_program(MKFIFO mkfifo)
if(MKFIFO)
  file(REMOVE ${WORK_DIR}/curve.fifo)
  execute_process(COMMAND ${MKFIFO} ${WORK_DIR}/curve.fifo)
  run(2 calibrate 2500 50 --curve ${WORK_DIR}/curve.fifo)
  expect_equal("fifo" "${err}"
               "kalibracja-cli: ${WORK_DIR}/curve.fifo is not a regular file (it is a named pipe)\n")
endif()
file(WRITE ${WORK_DIR}/comma.14c "0,199,11\n55000,50100,5,1024,3\n")
run(2 calibrate 2500 50 --curve ${WORK_DIR}/comma.14c)
expect_equal("comma" "${err}"
             "kalibracja-cli: ${WORK_DIR}/comma.14c: line 2: a decimal comma: use a point\n")
# A file for 0-2000 cal BP does not reach 20000 BP (no straight line is added).
file(WRITE ${WORK_DIR}/recent.14c "0,0,10\n2000,2000,10\n")
run(1 calibrate 20000 50 --curve ${WORK_DIR}/recent.14c)
expect_equal("short file" "${err}"
             "kalibracja-cli: the age 20000 BP is older than ${WORK_DIR}/recent.14c reaches (about 2000 BP)\n")

# Mixed curves: P = 0 is the atmospheric curve, P = 1 (E = 0, Delta R 0)
# the marine one.
run(0 calibrate 2500 50 --method standard --json)
string(JSON pure_land GET "${out}" hpd95)
run(0 calibrate 2500 50 --method standard --json --marine-fraction 0)
string(JSON mixed GET "${out}" hpd95)
expect_equal("P = 0" "${mixed}" "${pure_land}")
run(0 calibrate 2500 50 --method standard --json --curve marine20)
string(JSON pure_sea GET "${out}" hpd95)
run(0 calibrate 2500 50 --method standard --json --marine-fraction 1)
string(JSON mixed GET "${out}" hpd95)
expect_equal("P = 1" "${mixed}" "${pure_sea}")
run(0 calibrate 2500 50 --method standard --marine-fraction 0.4 --marine-fraction-error 0.1
    --delta-r -100 --delta-r-error 40)
if(NOT out MATCHES "^IntCal20 with 40% ± 10% Marine20 \\(ΔR -100 ± 40\\), 2500 ± 50 BP\n")
  message(FATAL_ERROR "mixed: [${out}]")
endif()
run(2 calibrate 2500 50 --method standard --marine-fraction 1.5)
run(2 calibrate 2500 50 --method standard --marine-fraction 0.5 --curve marine20)
run(2 calibrate 2500 50 --marine-fraction 0.5 --method window)
