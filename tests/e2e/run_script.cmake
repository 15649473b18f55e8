cmake_minimum_required(VERSION 3.25)
# Runs one zolhost script and compares its output with the expected transcript (in
# EXPECTED_DIR).  The script runs from a copy of its folder, so that messages name it
# without a machine's path.
set(args --module ${MODULE})
if(EXISTS "${EXPECTED_DIR}/${NAME}.args")
  file(READ "${EXPECTED_DIR}/${NAME}.args" extra)
  string(STRIP "${extra}" extra)
  string(REPLACE "@MODULE@" "${MODULE}" extra "${extra}")
  separate_arguments(args UNIX_COMMAND "${extra}")
endif()
# A script's temporary folder is printed as <temp>, but its length still shows in the sizes
# of records that carry its paths: make it the same wherever the tests run.
set(ENV{TMPDIR} /tmp)
# A run makes the store's databases in its data folder, and the source tree keeps only
# their text seeds: the script runs in a fresh copy of its folder's script and data.
set(run_dir ${ACTUAL}.run)
file(REMOVE_RECURSE ${run_dir})
file(MAKE_DIRECTORY ${run_dir})
file(COPY ${DIR}/${NAME}.zol DESTINATION ${run_dir})
if(EXISTS ${DIR}/data)
  file(COPY ${DIR}/data DESTINATION ${run_dir})
endif()
execute_process(COMMAND ${ZOLHOST} ${args} --script ${NAME}.zol WORKING_DIRECTORY ${run_dir}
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
