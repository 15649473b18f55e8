cmake_minimum_required(VERSION 3.25)
# Runs one zolhost script and compares its output with the expected transcript (in
# EXPECTED_DIR).  The script runs from a copy of its folder, so that messages name it
# without a machine's path.
# An example runs as a user runs it from the source folder: as its "# Run: zolhost ..."
# line says, else with --script examples/NAME.zol alone.
get_filename_component(dir_name ${DIR} NAME)
set(example FALSE)
if(dir_name STREQUAL "examples")
  set(example TRUE)
  set(args --module ${MODULE} --script examples/${NAME}.zol)
  file(STRINGS ${DIR}/${NAME}.zol run_line REGEX "^# Run: zolhost " LIMIT_COUNT 1)
  if(run_line)
    string(REGEX REPLACE "^# Run: zolhost " "" run_line "${run_line}")
    separate_arguments(run_args UNIX_COMMAND "${run_line}")
    set(args --module ${MODULE} ${run_args})
  endif()
else()
  set(args --module ${MODULE} --script ${NAME}.zol)
  if(EXISTS "${EXPECTED_DIR}/${NAME}.args")
    file(READ "${EXPECTED_DIR}/${NAME}.args" extra)
    string(STRIP "${extra}" extra)
    string(REPLACE "@MODULE@" "${MODULE}" extra "${extra}")
    separate_arguments(args UNIX_COMMAND "${extra} --script ${NAME}.zol")
  endif()
endif()
# A script's temporary folder is printed as <temp>, but its length still shows in the sizes
# of records that carry its paths: make it the same wherever the tests run.
set(ENV{TMPDIR} /tmp)
# "~" is the home folder: a script's is its run folder, never the user's own.
# A run makes the store's databases in its data folder, and the source tree keeps only
# their text seeds: the script runs in a fresh copy of its folder's script and data.
set(run_dir ${ACTUAL}.run)
file(REMOVE_RECURSE ${run_dir})
file(MAKE_DIRECTORY ${run_dir})
set(copy_to ${run_dir})
if(example)
  set(copy_to ${run_dir}/examples)
endif()
file(COPY ${DIR}/${NAME}.zol DESTINATION ${copy_to})
if(EXISTS ${DIR}/data)
  file(COPY ${DIR}/data DESTINATION ${copy_to})
endif()
set(ENV{HOME} ${run_dir})
execute_process(COMMAND ${ZOLHOST} ${args} WORKING_DIRECTORY ${run_dir}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${run_dir})
set(expected_rc 0)
if(EXISTS "${EXPECTED_DIR}/${NAME}.expected.rc")
  file(READ "${EXPECTED_DIR}/${NAME}.expected.rc" expected_rc)
  string(STRIP "${expected_rc}" expected_rc)
endif()
if(NOT rc STREQUAL expected_rc)
  message(FATAL_ERROR "zolhost exited with ${rc}, expected ${expected_rc}\n${out}\n${err}")
endif()
file(READ "${EXPECTED_DIR}/${NAME}.expected" want)
# The address sanitizer says once that it does not fully follow the runner's own window
# stacks; that note is the sanitizer's, not the transcript's.
string(REGEX REPLACE "==[0-9]+==WARNING: ASan doesn't fully support makecontext/swapcontext[^\n]*\n" "" err "${err}")
set(got "${out}${err}")
if(NOT got STREQUAL want)
  file(WRITE ${ACTUAL} "${got}")
  message(FATAL_ERROR "transcript differs from ${NAME}.expected (actual written to ${ACTUAL}):\n${got}")
endif()
