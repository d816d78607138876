# No failure reported as success: every command whose standard output cannot
# be written (a full disk: /dev/full; a closed descriptor) says so and exits
# with 1; a file it cannot write is left as it was; a list stopped by SIGINT
# or SIGTERM ends with whole rows, a message and 130 or 143, without waiting
# for more input.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
unset(ENV{QT_QPA_PLATFORM})
unset(ENV{DISPLAY})

function(expect_equal actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: got [${actual}], expected [${expected}]")
  endif()
endfunction()

# Runs `sh -c SCRIPT` with $cli set; sets status and err.
function(shell script)
  execute_process(COMMAND sh -c "${script}" sh ${CLI} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK_DIR}/dates.csv "id,age,error\nA,2500,50\nB,3000,40\n")
foreach(command "calibrate 2500 50" "calibrate 2500 50 --json" "calibrate 2500 50 --method window"
        "calibrate 2500 50 --method window --json" "calibrate --f14c 0.75 0.004"
        "--help" "calibrate --help" "--version" "listing 2500 50" "batch dates.csv"
        "batch dates.csv --format json" "batch dates.csv --method window")
  shell("\"$1\" ${command} > /dev/full")
  expect_equal("${status}|${err}"
               "1|kalibracja-cli: writing standard output failed: No space left on device\n"
               "${command} > /dev/full")
  shell("\"$1\" ${command} >&-")
  expect_equal("${status}|${err}"
               "1|kalibracja-cli: writing standard output failed: Bad file descriptor\n"
               "${command} >&-")
endforeach()
# The listing's file is written whole even when its copy cannot be.
shell("\"$1\" listing 2501 50 --rsi full > /dev/full")
file(SIZE "${WORK_DIR}/Data full.rsi" size)
expect_equal("${status}|${size}" "1|2044" "listing --rsi > /dev/full")

# A file that cannot be written whole: nothing left behind, the old one kept.
file(WRITE ${WORK_DIR}/old.png "an earlier picture")
shell("ulimit -f 1; \"$1\" plot 2500 50 --png old.png")
file(READ ${WORK_DIR}/old.png kept)
file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT left)
expect_equal("${status}|${kept}|${left}" "1|an earlier picture|Data full.rsi;dates.csv;old.png"
             "plot over a file-size limit")
if(NOT err MATCHES "^kalibracja-cli: cannot write old.png: ")
  message(FATAL_ERROR "plot over a file-size limit: ${err}")
endif()
shell("ulimit -f 1; \"$1\" figure 2500 50 --out old.png")
file(READ ${WORK_DIR}/old.png kept)
expect_equal("${status}|${kept}" "1|an earlier picture" "figure over a file-size limit")
shell("ulimit -f 1; \"$1\" listing 2501 50 --rsi full")
file(SIZE "${WORK_DIR}/Data full.rsi" size)
expect_equal("${status}|${size}" "1|2044" "listing --rsi over a file-size limit")

# A long list stopped by a signal: whole rows only, then the message.
set(rows "id,age,error\n")
foreach(i RANGE 1 2000)
  math(EXPR age "1000 + ${i} * 17")
  string(APPEND rows "r${i},${age},35\n")
endforeach()
file(WRITE ${WORK_DIR}/part.csv "${rows}")
# A file the list reads as fast as it can (the standard method, a few
# seconds). A shell starts a background command with SIGINT ignored, which
# the program keeps, as programs do; env gives it its default back.
shell("for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
         for j in 1 2 3 4 5; do tail -n +2 part.csv; done; done > rows.csv
       { cat part.csv; cat rows.csv; } > long.csv
       env --default-signal=INT \"$1\" batch long.csv > out.csv 2> err.txt & pid=$!
       sleep 1; kill -INT $pid; wait $pid; echo $? > status.txt")
# A pipe that stalls after some rows: the stop must not wait for more.
shell("rm -f fifo; mkfifo fifo
       { cat part.csv; exec sleep 30; } > fifo 2> /dev/null & writer=$!
       \"$1\" batch fifo > piped.csv 2> piped-err.txt & pid=$!
       sleep 2; kill -TERM $pid; wait $pid; echo $? > piped-status.txt; kill $writer")
foreach(run "out.csv;err.txt;status.txt;130;SIGINT" "piped.csv;piped-err.txt;piped-status.txt;143;SIGTERM")
  list(GET run 0 output)
  list(GET run 1 errors)
  list(GET run 2 status_file)
  list(GET run 3 expected_status)
  list(GET run 4 signal)
  file(READ ${WORK_DIR}/${status_file} status)
  file(READ ${WORK_DIR}/${errors} message)
  file(READ ${WORK_DIR}/${output} text)
  string(STRIP "${status}" status)
  expect_equal("${status}" "${expected_status}" "${signal}: exit status")
  if(NOT message MATCHES "^kalibracja-cli: ${signal}: stopped after [0-9]+ rows, each written whole\n$")
    message(FATAL_ERROR "${signal}: stderr [${message}]")
  endif()
  string(REGEX MATCH "[0-9]+" rows "${message}")
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends lines)
  math(EXPR expected_lines "${rows} + 1")
  expect_equal("${lines}" "${expected_lines}" "${signal}: header and whole rows")
  string(LENGTH "${text}" length)
  math(EXPR last "${length} - 1")
  string(SUBSTRING "${text}" ${last} 1 end)
  expect_equal("${end}" "\n" "${signal}: the output ends with a whole row")
  # Every row has its results: a row cut short would lack its ranges.
  string(REGEX MATCHALL "r[0-9]+,[0-9]+,35,-?[0-9]+,[0-9]+,[^,\n]+,[^\n]*%[^\n]*%\"?,,\n" whole "${text}")
  list(LENGTH whole whole_rows)
  expect_equal("${whole_rows}" "${rows}" "${signal}: rows with their results")
  if(rows LESS 100)
    message(FATAL_ERROR "${signal}: only ${rows} rows before the signal")
  endif()
endforeach()
