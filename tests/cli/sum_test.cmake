# kalibracja-cli sum and combine run as a user runs them: the summed
# distribution of two dates equals the sum of their `calibrate
# --distribution` outputs to the last bit, normalised and unnormalised; bins
# and the running mean as worked by hand; the test's numbers the same for a
# seed whatever --jobs; combine's pooled dates; the figures written; and the
# refusals.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cli_checks.cmake)
forget_displays()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
find_program(AWK awk REQUIRED)

# Runs awk's PROGRAM over FILES; sets `checked` to what it prints.
function(check program)
  execute_process(COMMAND ${AWK} -F, "${program}" ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "awk: ${error}")
  endif()
  string(STRIP "${output}" output)
  set(checked "${output}" PARENT_SCOPE)
endfunction()

# Two dates: the sum of their distributions, year by year, in the order of
# the list, as awk adds the doubles that calibrate prints. Any year that
# differs in its last bit is printed.
file(WRITE ${WORK_DIR}/two.csv "id,age,error\nA,2500,50\nB,3000,30\n")
expect_status(0 calibrate 2500 50 --distribution --years cal-bp)
file(WRITE ${WORK_DIR}/a.csv "${out}")
expect_status(0 calibrate 3000 30 --distribution --years cal-bp)
file(WRITE ${WORK_DIR}/b.csv "${out}")
expect_status(0 sum ${WORK_DIR}/two.csv --years cal-bp)
file(WRITE ${WORK_DIR}/sum.csv "${out}")
string(REGEX MATCH "^[^\n]*" header "${out}")
if(NOT header STREQUAL "cal_bp,year,density")
  message(FATAL_ERROR "sum's header: [${header}]")
endif()
set(same_bits [[
  FNR == 1 { next }
  FILENAME ~ /a.csv$/ { p[$1] = $3 + 0; next }
  FILENAME ~ /b.csv$/ { p[$1] = p[$1] + $3; next }
  { n++; if (!($1 in p) || p[$1] != $3 + 0) bad = bad " " $1; total += $3 }
  END { printf "%d %s %.12f", n, (bad == "" ? "same" : bad), total }
]])
check("${same_bits}" ${WORK_DIR}/a.csv ${WORK_DIR}/b.csv ${WORK_DIR}/sum.csv)
if(NOT checked MATCHES "^[0-9]+ same 2.000000000000$")
  message(FATAL_ERROR "the sum of two dates: ${checked}")
endif()

# Unnormalised: a different curve of densities, summing to something else
# than the dates' count (the steep and the flat stretches weighed apart).
expect_status(0 sum ${WORK_DIR}/two.csv --years cal-bp --unnormalised)
file(WRITE ${WORK_DIR}/unnormalised.csv "${out}")
check("FNR > 1 { total += $3 } END { printf \"%.3f\", total }" ${WORK_DIR}/unnormalised.csv)
if(checked STREQUAL "2.000")
  message(FATAL_ERROR "unnormalised sums to 2")
endif()

# The running mean over 3 years: each year the mean of itself and its two
# neighbours, the years beyond the sum counting 0.
expect_status(0 sum ${WORK_DIR}/two.csv --years cal-bp --running-mean 3)
file(WRITE ${WORK_DIR}/mean.csv "${out}")
set(running_mean [[
  FNR == 1 { next }
  FILENAME ~ /sum.csv$/ { v[FNR] = $3 + 0; n = FNR; next }
  { m = (v[FNR - 1] + v[FNR] + v[FNR + 1]) / 3
    d = m - $3; if (d < 0) d = -d
    if (d > 1e-15 * m + 1e-18) bad = bad " " $1 }
  END { print (bad == "" ? "same" : bad) }
]])
check("${running_mean}" ${WORK_DIR}/sum.csv ${WORK_DIR}/mean.csv)
if(NOT checked STREQUAL "same")
  message(FATAL_ERROR "the running mean: ${checked}")
endif()

# Bins by hand: A and B of one site within 1000 years count as one, their
# distributions halved; C of another site counts whole.
file(WRITE ${WORK_DIR}/sites.csv "id,age,error,site\nA,2500,50,Biskupin\nB,3000,30,Biskupin\nC,2500,50,Puck\n")
expect_status(0 sum ${WORK_DIR}/sites.csv --years cal-bp --bin-col Site --bin-width 1000)
file(WRITE ${WORK_DIR}/binned.csv "${out}")
set(binned [[
  FNR == 1 { next }
  FILENAME ~ /a.csv$/ { p[$1] = $3 + 0; next }
  FILENAME ~ /b.csv$/ { q[$1] = $3 + 0; next }
  { e = 0.5 * p[$1] + 0.5 * q[$1] + p[$1]; d = e - $3; if (d < 0) d = -d
    if (d > 1e-15 * e + 1e-300) bad = bad " " $1; total += $3 }
  END { printf "%s %.9f", (bad == "" ? "same" : bad), total }
]])
check("${binned}" ${WORK_DIR}/a.csv ${WORK_DIR}/b.csv ${WORK_DIR}/binned.csv)
if(NOT checked STREQUAL "same 2.000000000")
  message(FATAL_ERROR "binned: ${checked}")
endif()
# Too narrow a width: three bins, the plain sum.
expect_status(0 sum ${WORK_DIR}/sites.csv --bin-col site --bin-width 10)
file(WRITE ${WORK_DIR}/narrow.csv "${out}")
check("FNR > 1 { total += $3 } END { printf \"%.9f\", total }" ${WORK_DIR}/narrow.csv)
if(NOT checked STREQUAL "3.000000000")
  message(FATAL_ERROR "narrow bins: ${checked}")
endif()

# The years asked for, in cal BP either way round; JSON lines of them.
expect_status(0 sum ${WORK_DIR}/two.csv --from-bp 2500 --to-bp 2600 --format json)
string(REGEX MATCHALL "[^\n]+" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 101)
  message(FATAL_ERROR "--from-bp 2500 --to-bp 2600: ${count} rows")
endif()
list(GET lines 0 first)
string(JSON first_bp GET "${first}" cal_bp)
string(JSON first_year GET "${first}" year)
if(NOT first_bp EQUAL 2600 OR NOT first_year STREQUAL "651 BC")
  message(FATAL_ERROR "the first row: ${first}")
endif()
expect_status(0 sum ${WORK_DIR}/two.csv --from-bp 2600 --to-bp 2500 --format json)
string(REGEX MATCHALL "[^\n]+" reversed "${out}")
if(NOT reversed STREQUAL lines)
  message(FATAL_ERROR "--from-bp and --to-bp the other way round differ")
endif()

# The test: the same numbers for a seed whatever --jobs, other numbers for
# another seed, the verdict on stderr and, in JSON, on a last line.
set(list "age,error\n")
foreach(i RANGE 1 300)
  math(EXPR age "3000 + (${i} * 7919) % 3000")
  math(EXPR error "25 + (${i} * 31) % 40")
  string(APPEND list "${age},${error}\n")
endforeach()
file(WRITE ${WORK_DIR}/list.csv "${list}")
set(test_options --test exponential --simulations 40 --from-bp 5500 --to-bp 3500
    --running-mean 20)
expect_status(0 sum ${WORK_DIR}/list.csv ${test_options} --seed 7 --jobs 1 --format json)
set(one "${out}")
if(NOT err MATCHES "exponential model \\((growth|decline) [0-9.e-]+% a year\\) over 3551–1551 BC, 40 simulations of 300 dates, seed 7\nglobal p-value: [0-9.e-]+\nabove the 95% envelope: .*\nbelow the 95% envelope: ")
  message(FATAL_ERROR "the verdict: [${err}]")
endif()
expect_status(0 sum ${WORK_DIR}/list.csv ${test_options} --seed 7 --jobs 2 --format json)
if(NOT out STREQUAL one)
  message(FATAL_ERROR "--jobs 1 and --jobs 2 differ for one seed")
endif()
expect_status(0 sum ${WORK_DIR}/list.csv ${test_options} --seed 8 --jobs 2 --format json)
if(out STREQUAL one)
  message(FATAL_ERROR "seeds 7 and 8 gave the same numbers")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${one}")
list(POP_BACK lines verdict)
string(JSON p GET "${verdict}" p_value)
string(JSON simulations GET "${verdict}" simulations)
string(JSON seed GET "${verdict}" seed)
if(NOT simulations EQUAL 40 OR NOT seed EQUAL 7 OR p LESS 0.024 OR p GREATER 1)
  message(FATAL_ERROR "the verdict's line: ${verdict}")
endif()
list(GET lines 0 row)
foreach(key cal_bp year density model envelope_low envelope_high departure)
  string(JSON value ERROR_VARIABLE missing GET "${row}" ${key})
  if(missing)
    message(FATAL_ERROR "a row without ${key}: ${row}")
  endif()
endforeach()
expect_status(0 sum ${WORK_DIR}/list.csv ${test_options} --seed 7)
string(REGEX MATCH "^[^\n]*" header "${out}")
if(NOT header STREQUAL "cal_bp,year,density,model,envelope_low,envelope_high,departure")
  message(FATAL_ERROR "the test's header: ${header}")
endif()

# Figures: the sum with its test, and a short list's stack; PNG, SVG, PDF.
expect_status(0 sum ${WORK_DIR}/list.csv ${test_options} --figure ${WORK_DIR}/sum.svg)
file(READ ${WORK_DIR}/sum.svg svg)
foreach(expected "Summed probability of 300 dates, IntCal20, 20-year running mean"
        "Exponential model" "global p = " "95% of the simulations" "doi:10.1017/RDC.2020.41")
  string(FIND "${svg}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sum.svg lacks ${expected}")
  endif()
endforeach()
expect_status(0 sum ${WORK_DIR}/two.csv --figure ${WORK_DIR}/sum.png --unnormalised)
file(READ ${WORK_DIR}/sum.png head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "sum.png is no PNG")
endif()
expect_status(0 batch ${WORK_DIR}/two.csv --figure ${WORK_DIR}/stack.pdf --sort median)
file(READ ${WORK_DIR}/stack.pdf head LIMIT 5)
if(NOT head MATCHES "^%PDF-")
  message(FATAL_ERROR "stack.pdf is no PDF")
endif()
expect_status(0 batch ${WORK_DIR}/two.csv --figure ${WORK_DIR}/stack.svg)
file(READ ${WORK_DIR}/stack.svg svg)
foreach(expected ">A<" ">B<" "2 dates, IntCal20")
  string(FIND "${svg}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "stack.svg lacks ${expected}")
  endif()
endforeach()
# More than 200 dates: refused before anything is written.
set(long "age,error\n")
foreach(i RANGE 1 201)
  string(APPEND long "2500,50\n")
endforeach()
file(WRITE ${WORK_DIR}/long.csv "${long}")
expect_status(2 batch ${WORK_DIR}/long.csv --figure ${WORK_DIR}/long.png)
if(NOT out STREQUAL "" OR EXISTS ${WORK_DIR}/long.png OR NOT err MATCHES "at most 200 dates.*sum")
  message(FATAL_ERROR "201 dates: [${out}] [${err}]")
endif()

# Rows that cannot be calibrated are left out and said; a list with none
# that can is a failure; the refusals.
file(WRITE ${WORK_DIR}/bad.csv "age,error\n2500,50\nn/a,50\n90000,40\n")
expect_status(1 sum ${WORK_DIR}/bad.csv)
foreach(expected "line 3: the age \"n/a\" is not an integer" "line 4: the age 90000 BP"
        "2 of 3 rows could not be calibrated")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "bad.csv: stderr [${err}] lacks [${expected}]")
  endif()
endforeach()
file(WRITE ${WORK_DIR}/header.csv "age,error\n")
expect_status(1 sum ${WORK_DIR}/header.csv)
expect_status(2 sum ${WORK_DIR}/two.csv --bin-col site)
expect_status(2 sum ${WORK_DIR}/two.csv --bin-col site --bin-width 100)
expect_status(2 sum ${WORK_DIR}/two.csv --running-mean 0)
expect_status(2 sum ${WORK_DIR}/two.csv --test normal)
expect_status(2 sum ${WORK_DIR}/two.csv --simulations 10)
expect_status(2 sum ${WORK_DIR}/two.csv --test uniform --simulations 0)
expect_status(2 sum ${WORK_DIR}/two.csv --test uniform --seed -1)
expect_status(2 sum ${WORK_DIR}/two.csv --figure ${WORK_DIR}/sum.gif)
expect_status(2 sum ${WORK_DIR}/two.csv ${WORK_DIR}/two.csv)
expect_status(2 batch ${WORK_DIR}/two.csv --sort median)
expect_status(2 batch ${WORK_DIR}/two.csv --figure ${WORK_DIR}/w.png --method window)
expect_status(0 sum --help)
execute_process(COMMAND ${CLI} sum ${WORK_DIR}/two.csv OUTPUT_FILE /dev/full RESULT_VARIABLE status
                ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "writing standard output failed")
  message(FATAL_ERROR "sum to /dev/full: status ${status}, [${err}]")
endif()

# combine: four dates of one context as worked by hand (2525 +- 20, T 7.8125
# under chi-square's 7.815 for 3 degrees: pass, calibrated as 2525 +- 20),
# two of another 200 years apart (T 22.2: fail, calibrated only with
# --force), and a context mixing curves (refused, status 1).
file(WRITE ${WORK_DIR}/contexts.csv
     "Lab Code,Context,CRA,Sigma,Curve\n"
     "P-1,pit 4,2450,40,\n"
     "P-2,hearth,3000,30,\n"
     "P-3,pit 4,2500,40,\n"
     "P-4,pit 4,2550,40,\n"
     "P-5,hearth,3200,30,\n"
     "P-6,pit 4,2600,40,\n")
expect_status(0 combine ${WORK_DIR}/contexts.csv --group-col context)
expect_status(0 calibrate 2525 20 --json)
string(JSON median GET "${out}" median)
execute_process(COMMAND ${CLI} combine ${WORK_DIR}/contexts.csv --group-col context
                OUTPUT_VARIABLE out)
string(REGEX MATCHALL "[^\n]+" lines "${out}")
list(GET lines 1 pit)
list(GET lines 2 hearth)
if(NOT pit MATCHES "^pit 4,4,2525.0,20.0,7.812,3,7.815,pass,${median},")
  message(FATAL_ERROR "pit 4: ${pit}")
endif()
if(NOT hearth STREQUAL "hearth,2,3100.0,21.2,22.222,1,3.841,fail,,,,,,,")
  message(FATAL_ERROR "hearth: ${hearth}")
endif()
expect_status(0 combine ${WORK_DIR}/contexts.csv --group-col context --force --format json)
string(REGEX MATCHALL "[^\n]+" lines "${out}")
list(GET lines 1 hearth)
string(JSON test GET "${hearth}" test)
string(JSON forced GET "${hearth}" median)
if(NOT test STREQUAL "fail" OR forced STREQUAL "null")
  message(FATAL_ERROR "--force: ${hearth}")
endif()
file(APPEND ${WORK_DIR}/contexts.csv "P-7,pit 4,2500,40,shcal20\n")
expect_status(1 combine ${WORK_DIR}/contexts.csv --group-col context)
if(NOT out MATCHES "do not share one curve" OR NOT err MATCHES "1 of 2 groups could not be combined")
  message(FATAL_ERROR "mixed curves: [${out}] [${err}]")
endif()
expect_status(2 combine ${WORK_DIR}/contexts.csv --group-col phase)
expect_status(0 combine --help)
