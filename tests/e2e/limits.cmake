cmake_minimum_required(VERSION 3.25)
# A script cannot hang or crash the runner: 10,000 prompts each opened inside the one
# before, then one command of a million ';'.  Modal windows stop nesting at a fixed
# depth with a message, the command text is cut in one pass, and the run ends soon.
set(script ${WORK_DIR}/limits.zol)
set(line "call 55 frame \"Nested\" 0 \"Name:\" 5 buffer:8 &0 8\n")
string(REPEAT "${line}" 10000 nested)
string(REPEAT ";" 1000000 semicolons)
file(WRITE ${script} "call 55 null \"Top\" 0 \"Name:\" 5 buffer:8 &0 8\n${nested}command \"${semicolons}\"\n")
string(TIMESTAMP start "%s" UTC)
execute_process(COMMAND ${ZOLHOST} --module ${MODULE} --script ${script} WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(TIMESTAMP end "%s" UTC)
math(EXPR seconds "${end} - ${start}")
if(NOT rc STREQUAL "0")
  string(SUBSTRING "${err}" 0 2000 err)
  message(FATAL_ERROR "zolhost exited with ${rc}\n${err}")
endif()
string(REGEX MATCHALL "refused the frame \"Nested\": modal windows nest 64 deep at most" refusals "${out}")
list(LENGTH refusals refused)
if(NOT refused EQUAL 9937)
  message(FATAL_ERROR "expected 9937 refused frames (64 open at once), saw ${refused}")
endif()
# Far above the run's own time even under the sanitizers; a cut that is quadratic in
# the command's length takes about ten seconds.
if(seconds GREATER 5)
  message(FATAL_ERROR "the run took ${seconds} s")
endif()
