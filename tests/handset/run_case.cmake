# Runs cellora-sim on one case and compares what it did with what the case
# expects: its standard output with NAME.expected (none: no output), its
# standard error with NAME.stderr (none: no message) and its exit status.
#
#   cmake -DSIM=... -DCASE=NAME [-DSCRIPT=ARG] [-DSTDIN=1 | -DPIPE=1 -DCAT=cat] [-DOPTIONS="..."]
#         [-DSTATUS=N] [-DOUTPUT=FILE | -DREADER=COMMAND] -DOUT_DIR=...
#         -P run_case.cmake
#
# PIPE gives the script (SCRIPT) through a pipe from cat, which reads a
# device such as /dev/zero as it is, with no end.  OUTPUT sends the standard output to a file (such as /dev/full), READER
# pipes it into a command; the output is then what reaches the test (none).
#
# Run in the folder that holds the cases, so messages name the script as
# given.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SCRIPT)
  set(SCRIPT ${CASE}.script)
endif()
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
separate_arguments(options UNIX_COMMAND "${OPTIONS}")

set(run)
set(sim_index 0)
if(STDIN)
  list(APPEND run COMMAND ${SIM} ${options} - INPUT_FILE ${CASE}.script)
elseif(PIPE)
  list(APPEND run COMMAND ${CAT} ${SCRIPT} COMMAND ${SIM} ${options} -)
  set(sim_index 1)
else()
  list(APPEND run COMMAND ${SIM} ${options} ${SCRIPT})
endif()
if(DEFINED OUTPUT)
  list(APPEND run OUTPUT_FILE ${OUTPUT})
elseif(DEFINED READER)
  separate_arguments(reader UNIX_COMMAND "${READER}")
  list(APPEND run COMMAND ${reader})
endif()
execute_process(${run} RESULTS_VARIABLE statuses OUTPUT_VARIABLE actual_stdout ERROR_VARIABLE actual_stderr)
list(GET statuses ${sim_index} status) # the handset's

set(stdout_file ${CASE}.expected)
set(stderr_file ${CASE}.stderr)
foreach(stream stdout stderr)
  set(file ${${stream}_file})
  set(actual "${actual_${stream}}")
  set(want "")
  if(EXISTS ${file})
    file(READ ${file} want)
  endif()
  if(NOT actual STREQUAL want)
    file(WRITE ${OUT_DIR}/${CASE}.actual-${stream} "${actual}")
    message(SEND_ERROR "${CASE}: ${stream} differs from ${file} (expected below, "
      "then actual, kept in ${OUT_DIR}/${CASE}.actual-${stream})\n"
      "----- expected\n${want}----- actual\n${actual}-----")
  endif()
endforeach()

if(NOT status STREQUAL STATUS)
  message(SEND_ERROR "${CASE}: exit status ${status}, expected ${STATUS}")
endif()
