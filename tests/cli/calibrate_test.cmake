# kalibracja-cli calibrate: the standard method by default, its text in each
# year convention, its JSON, dates as people write them, F14C and pMC, the
# window's method on request, and the refusals.
function(expect_run expected_status expected_out)
  execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}: ${err}")
  endif()
  if(NOT "${expected_out}" STREQUAL "" AND NOT out STREQUAL "${expected_out}")
    message(FATAL_ERROR "${ARGN}: printed [${out}], expected [${expected_out}]")
  endif()
  if(NOT expected_status EQUAL 0 AND err STREQUAL "")
    message(FATAL_ERROR "${ARGN}: no message on stderr")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

# The standard method: on the Hallstatt plateau the 95.4% range splits in two;
# the historical era by default (the program's year -788 is 789 BC).
set(standard_2500 "IntCal20, 2500 ± 50 BP
median  630 BC
68.3%   771–726 BC     15.8%
        705–703 BC      0.9%
        697–663 BC     12.7%
        650–545 BC     39.2%
95.4%   789–465 BC     93.7%
        435–422 BC      1.7%
")
expect_run(0 "${standard_2500}" calibrate 2500 50)
# A date as people write it, in one argument or several.
foreach(form "2500±50" "2500 ± 50" "2500+-50" "2500 +/- 50" " +2500" "0x9C4 50")
  separate_arguments(arguments UNIX_COMMAND "${form}")
  if(form MATCHES "^2500 ")
    set(arguments "${form}")
  endif()
  if(form STREQUAL " +2500")
    set(arguments " +2500" 50)
  endif()
  expect_run(0 "${standard_2500}" calibrate ${arguments})
endforeach()
expect_run(0 "${standard_2500}" calibrate 2500 ± 50)
expect_run(0 "${standard_2500}" calibrate 2500 ± 50 BP)
expect_run(0 "${standard_2500}" calibrate "2500±50 BP")
expect_run(0 "${standard_2500}" calibrate 2500 50 --method standard --years bc-ad)
expect_run(0 "IntCal20, 2500 ± 50 BP
median  2579 cal BP
68.3%   2720–2675 cal BP   15.8%
        2654–2652 cal BP    0.9%
        2646–2612 cal BP   12.7%
        2599–2494 cal BP   39.2%
95.4%   2738–2414 cal BP   93.7%
        2384–2371 cal BP    1.7%
" calibrate 2500 50 --years cal-bp)
expect_run(0 "IntCal20, 2500 ± 50 BP
median  -629
68.3%   -770 – -725    15.8%
        -704 – -702     0.9%
        -696 – -662    12.7%
        -649 – -544    39.2%
95.4%   -788 – -464    93.7%
        -434 – -421     1.7%
" calibrate 2500 50 --years=signed)
expect_run(0 "IntCal20, 20000 ± 100 BP
median  22063 BC
68.3%   22171–21927 BC   68.3%
95.4%   22286–21867 BC   95.4%
" calibrate 20000 100)
# An interval whose share rounds to 0.0% is left out of the text only.
expect_run(0 "" calibrate 10227 40)
execute_process(COMMAND ${CLI} calibrate 10227 40 --json OUTPUT_VARIABLE json)
execute_process(COMMAND ${CLI} calibrate 10227 40 OUTPUT_VARIABLE text)
string(REGEX MATCHALL "\"probability\":0\\.0[,}]" zeros "${json}")
if(zeros STREQUAL "" OR text MATCHES " 0\\.0%")
  message(FATAL_ERROR "10227 40: an interval of 0.0% [${zeros}] in the JSON, none in [${text}]")
endif()

# JSON: signed years, cal BP and the texts of the chosen convention.
expect_run(0 "{\"age\":2500,\"error\":50,\"curve\":\"IntCal20\",\"years\":\"bc-ad\",\"median\":-629,\"median_bp\":2579,\"median_text\":\"630 BC\",\"hpd68\":[{\"from\":-770,\"to\":-725,\"from_bp\":2720,\"to_bp\":2675,\"from_text\":\"771 BC\",\"to_text\":\"726 BC\",\"probability\":15.8},{\"from\":-704,\"to\":-702,\"from_bp\":2654,\"to_bp\":2652,\"from_text\":\"705 BC\",\"to_text\":\"703 BC\",\"probability\":0.9},{\"from\":-696,\"to\":-662,\"from_bp\":2646,\"to_bp\":2612,\"from_text\":\"697 BC\",\"to_text\":\"663 BC\",\"probability\":12.7},{\"from\":-649,\"to\":-544,\"from_bp\":2599,\"to_bp\":2494,\"from_text\":\"650 BC\",\"to_text\":\"545 BC\",\"probability\":39.2}],\"hpd95\":[{\"from\":-788,\"to\":-464,\"from_bp\":2738,\"to_bp\":2414,\"from_text\":\"789 BC\",\"to_text\":\"465 BC\",\"probability\":93.7},{\"from\":-434,\"to\":-421,\"from_bp\":2384,\"to_bp\":2371,\"from_text\":\"435 BC\",\"to_text\":\"422 BC\",\"probability\":1.7}],\"note\":\"\"}\n"
           calibrate 2500 50 --json)
execute_process(COMMAND ${CLI} calibrate 2500 50 --json --years cal-bp OUTPUT_VARIABLE json)
string(JSON text GET "${json}" hpd95 0 from_text)
string(JSON years GET "${json}" years)
if(NOT text STREQUAL "2738 cal BP" OR NOT years STREQUAL "cal-bp")
  message(FATAL_ERROR "--years cal-bp --json: ${json}")
endif()

# A reservoir offset below the curve's, without --method: 1500 + 150 ± 50.
expect_run(0 "{\"age\":1500,\"error\":40,\"delta_r\":-150,\"delta_r_error\":30,\"curve\":\"Marine20\",\"years\":\"bc-ad\",\"median\":908,\"median_bp\":1042,\"median_text\":\"AD 908\",\"hpd68\":[{\"from\":828,\"to\":996,\"from_bp\":1122,\"to_bp\":954,\"from_text\":\"AD 828\",\"to_text\":\"AD 996\",\"probability\":68.6}],\"hpd95\":[{\"from\":727,\"to\":1058,\"from_bp\":1223,\"to_bp\":892,\"from_text\":\"AD 727\",\"to_text\":\"AD 1058\",\"probability\":95.4}],\"note\":\"\"}\n"
           calibrate 1500 40 --curve marine20 --delta-r -150 --delta-r-error 30 --json)
# A user's curve file: a straight line with sigma 30 gives a Gaussian of sigma 50
# around 550 BC (the signed year -550, 551 BC).
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/line.14c "# a straight line\n0,0,30\n51950,51950,30\n")
execute_process(COMMAND ${CLI} calibrate 2500 40 --curve ${WORK_DIR}/line.14c --json
                OUTPUT_VARIABLE json)
string(JSON median GET "${json}" median)
string(JSON median_text GET "${json}" median_text)
if(NOT median EQUAL -550 OR NOT median_text STREQUAL "551 BC")
  message(FATAL_ERROR "line.14c: ${json}")
endif()

# Ages of 0 and below are measurements like any other where the curve reaches.
expect_run(0 "" calibrate 0 50)
expect_run(0 "" calibrate -100 50)

# F14C and pMC: the same age, -8033 ln F ± 8033 ERR / F.
set(f14c_text "IntCal20, F14C 0.7325 ± 0.0045 (2501 ± 49 BP)\n")
execute_process(COMMAND ${CLI} calibrate --f14c 0.7325 0.0045 OUTPUT_VARIABLE from_f14c)
execute_process(COMMAND ${CLI} calibrate --pmc=73.25±0.45 OUTPUT_VARIABLE from_pmc)
string(FIND "${from_f14c}" "${f14c_text}" at)
string(REPLACE "IntCal20, pMC 73.25 ± 0.45" "IntCal20, F14C 0.7325 ± 0.0045" from_pmc "${from_pmc}")
if(NOT at EQUAL 0 OR NOT from_f14c STREQUAL from_pmc)
  message(FATAL_ERROR "--f14c: [${from_f14c}], --pmc: [${from_pmc}]")
endif()
execute_process(COMMAND ${CLI} calibrate --f14c 0.7325 0.0045 --json OUTPUT_VARIABLE json)
if(NOT json MATCHES "^{\"age\":2500\\.60813868[0-9]*,\"error\":49\\.349488[0-9]*,\"f14c\":0\\.7325,\"f14c_error\":0\\.0045,")
  message(FATAL_ERROR "--f14c --json: ${json}")
endif()

# The window's method on request: the window's text and JSON exactly.
expect_run(0 "{\"age\":2501,\"error\":50,\"sigma\":55,\"range_first\":-892,\"range_last\":-384,\"centre_year\":-600,\"sum\":242.15180317016763,\"lower\":-780,\"upper\":-428,\"text\":\"780BC - 428BC\"}\n"
           calibrate 2501 50 --json --method window)
expect_run(0 "779BC - 427BC\n" calibrate 2500 50 --method window)
expect_run(0 "779BC - 427BC\n" calibrate " +2500" 0x32 --curve=INTCAL20 --method=window)
expect_run(0 "779BC - 427BC\n" calibrate 2500±50 --method window)
foreach(refused "0 50" "2500 abc" "2500 -5" "2500 10001" "2147483647 50" "2500 2147483647"
        "2500" "2500 50 --delta-r 100" "2500 50 --years cal-bp" "--f14c 0.5 0.01")
  separate_arguments(arguments UNIX_COMMAND "${refused}")
  expect_run(2 "" calibrate ${arguments} --method window)
endforeach()
expect_run(2 "" calibrate 2500 50 --method window --delta-r 100)
if(NOT last_err MATCHES "the window's method takes no ΔR")
  message(FATAL_ERROR "ΔR with the window's method: ${last_err}")
endif()

# Refusals: the word the user gave and what is wanted.
expect_run(2 "" calibrate 2500 50 --method spec)
if(NOT last_err MATCHES "unknown method \"spec\": give standard or window")
  message(FATAL_ERROR "--method spec: ${last_err}")
endif()
expect_run(2 "" calibrate 2500 0)
if(NOT last_err STREQUAL "kalibracja-cli: the error must be above 0\n")
  message(FATAL_ERROR "error 0: ${last_err}")
endif()
expect_run(2 "" calibrate 2500 10001)
expect_run(2 "" calibrate 2500 2147483647)
# Beyond the curve: said on stderr, status 1; JSON carries it too.
expect_run(1 "" calibrate 60000 50)
expect_run(1 "{\"age\":60000,\"error\":50,\"curve\":\"IntCal20\",\"years\":\"bc-ad\",\"error_message\":\"the age 60000 BP is older than IntCal20 reaches (about 50190 BP)\"}\n"
           calibrate 60000 50 --json)
expect_run(1 "" calibrate 60000 50 --method window)
expect_run(1 "" calibrate 60000 50 --method window --json)
if(NOT last_err STREQUAL "kalibracja-cli: the age 60000 BP is older than IntCal20 reaches (about 50190 BP)\n")
  message(FATAL_ERROR "60000 50 --method window: ${last_err}")
endif()
# Near the young end the curve cuts the distribution, and the text says so.
execute_process(COMMAND ${CLI} calibrate 50 30 OUTPUT_VARIABLE text)
if(NOT text MATCHES "\nnote    the distribution is cut by the younger end of IntCal20 \\(cal BP 0\\)\n$")
  message(FATAL_ERROR "50 30: ${text}")
endif()
expect_run(2 "" calibrate 2500 abc)
expect_run(2 "" calibrate 2500)
expect_run(2 "" calibrate 2500 50 60)
expect_run(2 "" calibrate)
expect_run(2 "" calibrate 2500 50 --curve nosuchcurve)
expect_run(2 "" calibrate 2500 50 --frobnicate)
expect_run(2 "" calibrate 2500 50 --years bp)
expect_run(2 "" calibrate 2500 50 --delta-r abc)
expect_run(2 "" calibrate 2500 50 --delta-r-error -5)
expect_run(2 "" calibrate --f14c 0 0.01)
expect_run(2 "" calibrate --f14c 0,5 0.01)
if(NOT last_err MATCHES "decimal comma")
  message(FATAL_ERROR "--f14c 0,5: ${last_err}")
endif()
expect_run(2 "" calibrate --f14c 0.5)
expect_run(2 "" calibrate --f14c 0.5 0.01 --pmc 50 1)
expect_run(2 "" calibrate 2500 50 --f14c 0.5 0.01)
expect_run(0 "" --help)
expect_run(0 "" calibrate --help)
expect_run(0 "kalibracja-cli 0.1.0\n" --version)
