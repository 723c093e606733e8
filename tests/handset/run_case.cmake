# Runs cellora-sim on one case and compares what it did with what the case
# expects: its standard output with NAME.expected (none: no output), its
# standard error with NAME.stderr (none: no message) and its exit status.
#
#   cmake -DSIM=... -DCASE=NAME [-DSCRIPT=ARG] [-DSTDIN=1] [-DOPTIONS="..."]
#         [-DSTATUS=N] -DOUT_DIR=... -P run_case.cmake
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

if(STDIN)
  execute_process(COMMAND ${SIM} ${options} -
    INPUT_FILE ${CASE}.script
    RESULT_VARIABLE status OUTPUT_VARIABLE actual_stdout ERROR_VARIABLE actual_stderr)
else()
  execute_process(COMMAND ${SIM} ${options} ${SCRIPT}
    RESULT_VARIABLE status OUTPUT_VARIABLE actual_stdout ERROR_VARIABLE actual_stderr)
endif()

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
