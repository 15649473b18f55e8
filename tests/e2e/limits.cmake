cmake_minimum_required(VERSION 3.25)
# A script cannot hang or crash the runner: 10,000 prompts each opened inside the one
# before, and one command of a million ';'.  Modal windows stop nesting at a fixed depth
# with a message, and the command text is cut in one pass.
set(line "call 55 frame \"Nested\" 0 \"Name:\" 5 buffer:8 &0 8\n")
set(top "call 55 null \"Top\" 0 \"Name:\" 5 buffer:8 &0 8\n")
string(REPEAT "${line}" 10000 nested)
string(REPEAT ";" 1000000 semicolons)

# Runs the script text under `name`; `out` gets its output.  The time is printed, not
# judged: a busy machine says nothing about the code.
function(run_limited name text out)
  set(script ${WORK_DIR}/limits_${name}.zol)
  file(WRITE ${script} "${text}")
  string(TIMESTAMP start "%s%f" UTC)
  execute_process(COMMAND ${ZOLHOST} --module ${MODULE} --script ${script} WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE rc)
  string(TIMESTAMP end "%s%f" UTC)
  math(EXPR ms "(${end} - ${start}) / 1000")
  message(STATUS "${name}: ${ms} ms")
  if(NOT rc STREQUAL "0")
    string(SUBSTRING "${stderr}" 0 2000 stderr)
    message(FATAL_ERROR "${name}: zolhost exited with ${rc}\n${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

run_limited(nested "${top}${nested}" out)
string(REGEX MATCHALL "refused the frame \"Nested\": modal windows nest 64 deep at most" refusals "${out}")
list(LENGTH refusals refused)
if(NOT refused EQUAL 9937)
  message(FATAL_ERROR "expected 9937 refused frames (64 open at once), saw ${refused}")
endif()

run_limited(semicolons "${top}command \"${semicolons}\"\n" out)
string(FIND "${out}" "[event] \"Top\": command \";;;" event)
string(FIND "${out}" "[command] host close (3001)" closed)
if(event EQUAL -1 OR closed EQUAL -1 OR closed LESS event)
  message(FATAL_ERROR "the prompt did not take the command and then close")
endif()
