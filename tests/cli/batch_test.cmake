# kalibracja-cli batch run as a user runs it: a list from a file and from
# standard input, CSV and JSON lines, rows equal to single calculations by
# either method (on the row's own curve and reservoir offset), the columns of
# the list passed through in their place, the same output for one and two
# workers, and the refusals.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs the CLI with ARGN; sets `out` and checks the status.
function(run_batch expected_status)
  cmake_parse_arguments(RUN "" "INPUT" "" ${ARGN})
  if(RUN_INPUT)
    execute_process(COMMAND ${CLI} ${RUN_UNPARSED_ARGUMENTS} INPUT_FILE ${RUN_INPUT}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE err)
  else()
    execute_process(COMMAND ${CLI} ${RUN_UNPARSED_ARGUMENTS} RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE err)
  endif()
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${RUN_UNPARSED_ARGUMENTS}: status ${status}, expected ${expected_status}: ${err}")
  endif()
  if(NOT expected_status EQUAL 0 AND err STREQUAL "")
    message(FATAL_ERROR "${RUN_UNPARSED_ARGUMENTS}: no message on stderr")
  endif()
  set(out "${output}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_equal actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: got [${actual}], expected [${expected}]")
  endif()
endfunction()

# The row `calibrate --method window --json` gives for AGE and ERROR, as the
# batch writes it after the id.
function(single_row age error result)
  execute_process(COMMAND ${CLI} calibrate ${age} ${error} --json --method window
                  OUTPUT_VARIABLE json RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "calibrate ${age} ${error}: status ${status}")
  endif()
  string(JSON first GET "${json}" range_first)
  string(JSON last GET "${json}" range_last)
  string(JSON lower GET "${json}" lower)
  string(JSON upper GET "${json}" upper)
  string(JSON text GET "${json}" text)
  set(${result} "${age},${error},${first},${last},${lower},${upper},${text}," PARENT_SCOPE)
endfunction()

# A list with a byte order mark, semicolons, CR LF, a quoted id and one bad row.
string(ASCII 239 187 191 bom)
file(WRITE ${WORK_DIR}/list.csv
     "${bom}LabNr;Material;C14Age;Sigma\r\n"
     "Poz-1;charcoal;2500;50\r\n"
     "\"Poz;2\";bone;11000;120\r\n"
     "Poz-3;shell;n/a;30\r\n"
     "Poz-4;wood;600;10\r\n")
run_batch(1 batch ${WORK_DIR}/list.csv --method window)
single_row(2500 50 row1)
single_row(11000 120 row2)
single_row(600 10 row4)
string(CONCAT expected
       "id,Material,age,error,range_first,range_last,lower,upper,text,error_message\n"
       "Poz-1,charcoal,${row1}\n"
       "Poz;2,bone,${row2}\n"
       "Poz-3,shell,n/a,30,,,,,,\"the age \"\"n/a\"\" is not an integer\"\n"
       "Poz-4,wood,${row4}\n")
expect_equal("${out}" "${expected}" "list.csv")
if(NOT err MATCHES "1 of 4 rows could not be calibrated")
  message(FATAL_ERROR "list.csv: stderr [${err}]")
endif()

# Standard input, named columns, JSON lines; every row calibrates: status 0.
file(WRITE ${WORK_DIR}/named.csv "a,b\n2500,50\n")
run_batch(0 batch - --age-col A --error-col=b --format json --method window
          INPUT ${WORK_DIR}/named.csv)
string(JSON text GET "${out}" text)
string(JSON message GET "${out}" error_message)
execute_process(COMMAND ${CLI} calibrate 2500 50 --method window OUTPUT_VARIABLE single)
expect_equal("${text}\n" "${single}" "json text")
expect_equal("${message}" "" "json error_message")
run_batch(0 batch INPUT ${WORK_DIR}/named.csv --age-col a --error-col b --curve shcal20
          --method window)
execute_process(COMMAND ${CLI} calibrate 2500 50 --curve shcal20 --method window
                OUTPUT_VARIABLE single)
string(REGEX REPLACE "\n$" "" single "${single}")
if(NOT out MATCHES ",${single},\n$")
  message(FATAL_ERROR "shcal20: [${out}] lacks [${single}]")
endif()

# One and two workers over a list of several blocks: the same bytes.
set(rows "age,error\n")
foreach(i RANGE 1 12000)
  math(EXPR age "100 + (${i} * 7919) % 44000")
  math(EXPR error "20 + (${i} * 31) % 180")
  string(APPEND rows "${age},${error}\n")
endforeach()
file(WRITE ${WORK_DIR}/long.csv "${rows}")
foreach(method standard window)
  run_batch(0 batch ${WORK_DIR}/long.csv --jobs 1 --method ${method})
  set(one "${out}")
  run_batch(0 batch ${WORK_DIR}/long.csv --jobs 2 --method ${method})
  if(NOT one STREQUAL out)
    message(FATAL_ERROR "--jobs 1 and --jobs 2 differ (${method})")
  endif()
endforeach()
string(LENGTH "${one}" length)
if(length LESS 400000)
  message(FATAL_ERROR "long.csv: output too short (${length} bytes)")
endif()

# Refusals: status 2 and a message.
file(WRITE ${WORK_DIR}/no-error.csv "id,age\nx,2500\n")
run_batch(2 batch ${WORK_DIR}/no-error.csv)
if(NOT err MATCHES "no error column")
  message(FATAL_ERROR "no-error.csv: stderr [${err}]")
endif()
file(WRITE ${WORK_DIR}/empty.csv "")
run_batch(2 batch ${WORK_DIR}/empty.csv)
run_batch(2 batch ${WORK_DIR}/no-such-file.csv)
run_batch(2 batch ${WORK_DIR}/named.csv --format xml)
run_batch(2 batch ${WORK_DIR}/named.csv --jobs 0)
run_batch(2 batch ${WORK_DIR}/named.csv --age-col wiek)
run_batch(2 batch ${WORK_DIR}/named.csv --curve nosuchcurve)
run_batch(2 batch ${WORK_DIR}/named.csv ${WORK_DIR}/named.csv)
run_batch(2 batch ${WORK_DIR}/named.csv --method spec)
run_batch(2 batch ${WORK_DIR}/named.csv --years bp)
run_batch(2 batch ${WORK_DIR}/named.csv --method window --years cal-bp)
run_batch(0 batch --help)

# The standard method (the default): each row's median and ranges are those
# of `calibrate --json` for the same date, on the row's own curve, with the
# row's own reservoir offset or the list's.
function(standard_row result)
  execute_process(COMMAND ${CLI} calibrate ${ARGN} --json OUTPUT_VARIABLE json
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "calibrate ${ARGN}: status ${status}")
  endif()
  string(JSON median GET "${json}" median)
  string(JSON hpd95 GET "${json}" hpd95)
  set(${result} "${median};${hpd95}" PARENT_SCOPE)
endfunction()
function(batch_row json result)
  string(JSON median GET "${json}" median)
  string(JSON hpd95 GET "${json}" hpd95)
  set(${result} "${median};${hpd95}" PARENT_SCOPE)
endfunction()
file(WRITE ${WORK_DIR}/standard.csv
     "Lab Code,Site,age_bp,SD,Curve,Delta_R,Delta_R_Error,Context\n"
     "a,Biskupin,2500,50,,,,pit 4\n"
     "b,Puck,1500,40,marine20,-150,30,\"shell, midden\"\n"
     "c,Tierra del Fuego,3000,30,shcal20,,,\n"
     "d,Puck,1500,40,marine20,,,\n"
     "e,x,60000,100,,,,\n"
     "f,x,2500,0,,,,\n"
     "g,x,0,50,,,,\n")
run_batch(1 batch ${WORK_DIR}/standard.csv --format json)
string(REPLACE "\n" ";" rows "${out}")
list(GET rows 0 row_a)
list(GET rows 1 row_b)
list(GET rows 2 row_c)
list(GET rows 3 row_d)
list(GET rows 4 row_e)
list(GET rows 5 row_f)
list(GET rows 6 row_g)
foreach(check "row_a;2500 50" "row_b;1500 40 --curve marine20 --delta-r -150 --delta-r-error 30"
        "row_c;3000 30 --curve shcal20" "row_d;1500 40 --curve marine20" "row_g;0 50")
  list(GET check 0 row)
  list(GET check 1 arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  standard_row(expected ${arguments})
  batch_row("${${row}}" got)
  expect_equal("${got}" "${expected}" "${row}")
endforeach()
string(JSON context GET "${row_b}" Context)
expect_equal("${context}" "shell, midden" "a column passed through")
string(JSON message_e GET "${row_e}" error_message)
string(FIND "${message_e}" "is older than IntCal20 reaches" at)
if(at LESS 0)
  message(FATAL_ERROR "an age beyond the curve: [${message_e}]")
endif()
string(JSON message_f GET "${row_f}" error_message)
expect_equal("${message_f}" "the error must be above 0" "error 0")
# The columns in their place, in CSV; the list's offset for rows without their own.
run_batch(1 batch ${WORK_DIR}/standard.csv --years cal-bp --delta-r 100 --delta-r-error 20)
string(REGEX MATCH "^[^\n]*" header "${out}")
expect_equal("${header}"
             "id,Site,age,error,curve,delta_r,delta_r_error,Context,median,median_bp,median_text,hpd68,hpd95,note,error_message"
             "the header")
execute_process(COMMAND ${CLI} calibrate 2500 50 --delta-r 100 --delta-r-error 20 --json
                OUTPUT_VARIABLE json)
string(JSON median_bp GET "${json}" median_bp)
if(NOT out MATCHES "\na,Biskupin,2500,50,,,,pit 4,-?[0-9]+,${median_bp},${median_bp} cal BP,")
  message(FATAL_ERROR "the list's offset, in cal BP: [${out}]")
endif()
run_batch(0 batch ${WORK_DIR}/named.csv --age-col a --error-col b --curve marine20
          --delta-r -150 --delta-r-error 30)
run_batch(2 batch ${WORK_DIR}/named.csv --method bayes)
run_batch(0 batch ${WORK_DIR}/named.csv --age-col a --error-col b --delta-r 100)
run_batch(2 batch ${WORK_DIR}/named.csv --age-col a --error-col b --delta-r 100 --method window)

# F14C and pMC columns give the ages calibrate gives them.
file(WRITE ${WORK_DIR}/f14c.csv "id,F14C,F14C_err\nx,0.7325,0.0045\n")
run_batch(0 batch ${WORK_DIR}/f14c.csv --format json)
batch_row("${out}" got)
standard_row(expected --f14c 0.7325 0.0045)
expect_equal("${got}" "${expected}" "F14C")

# One stray quote costs its row; the rows after it calibrate.
set(rows "id,age,error\nA,2500,40\n\"B,3000,40\n")
foreach(i RANGE 1 20)
  string(APPEND rows "C${i},3000,40\n")
endforeach()
file(WRITE ${WORK_DIR}/stray.csv "${rows}")
run_batch(1 batch ${WORK_DIR}/stray.csv)
string(REGEX MATCHALL "\n" lines "${out}")
list(LENGTH lines count)
expect_equal("${count}" "23" "rows after a stray quote")
if(NOT out MATCHES "line 3: a quoted field that opens here never closes\n" OR
   NOT err MATCHES "1 of 22 rows could not be calibrated")
  message(FATAL_ERROR "stray.csv: [${out}] [${err}]")
endif()
