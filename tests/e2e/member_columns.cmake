cmake_minimum_required(VERSION 3.25)
# The Columns and index list tabs on a data folder: what OK writes into the member's
# description, and that Cancel leaves the file as it was, the index defined meanwhile gone.
set(data ${WORK_DIR}/member_columns)
set(file ${data}/libraries/school/class.zoldat.json)
file(REMOVE_RECURSE ${data})
file(COPY ${SOURCE_DATA}/ DESTINATION ${data})
file(READ ${file} original)

function(run_edits name ending)
  set(script ${WORK_DIR}/member_columns_${name}.zol)
  file(WRITE ${script} "call 16 null \"school  \" name:CLASS \"DATA    \" null
\"School.Class Properties\": node select \"Columns\" in 8206#1
\"School.Class Properties\": row key 82 \"Age\" in 8206#1
type \"Years\" in entry#1
type \"In years\" in entry#2
press \"OK\"
\"School.Class Properties\": row menu \"Years\" in 8206#1
pick \"Format\"
type \"group6.1\"
press \"OK\"
\"School.Class Properties\": node select \"Indexes\" in 8206#1
\"School.Class Properties\": row menu \"Name\" in 8206#1
pick \"Define Index\"
type \"Pair\" in entry#1
type \"Sex\" \"Years\" in multiline#1
press \"OK\"
\"School.Class Properties\": press \"${ending}\"
term
")
  execute_process(COMMAND ${ZOLHOST} --module ${MODULE} --data ${data} --script ${script} WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${name}: zolhost exited with ${rc}\n${out}\n${err}")
  endif()
endfunction()

run_edits(cancel Cancel)
file(READ ${file} after)
if(NOT after STREQUAL original)
  message(FATAL_ERROR "Cancel changed the description:\n${after}")
endif()

run_edits(ok OK)
file(READ ${file} after)
foreach(want "\"name\":\"Years\"" "\"label\":\"In years\"" "\"format\":\"GROUP6.1\"" "\"name\":\"Pair\""
        "\"Sex\"")
  string(FIND "${after}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "OK did not write ${want}:\n${after}")
  endif()
endforeach()
