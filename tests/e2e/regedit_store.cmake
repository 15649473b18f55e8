cmake_minimum_required(VERSION 3.25)
# An export never replaces the session's own registry store: chosen in the Save dialog,
# which asks before it replaces a file, it is refused, and the next session on the data
# folder starts with its registry.  A file that the user keeps is not replaced.
set(data ${WORK_DIR}/regedit_store)
file(REMOVE_RECURSE ${data})
file(MAKE_DIRECTORY ${data})

function(run name steps)
  set(script ${WORK_DIR}/regedit_store_${name}.zol)
  file(WRITE ${script} "${steps}")
  execute_process(COMMAND ${ZOLHOST} --module ${MODULE} --data ${data} --script ${script} WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${name}: zolhost exited with ${rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(export "submit \"REGEDIT\"
node select \"ZOL_REGISTRY\" \"HKEY_USER_ROOT\" in tree#1
command \"REGEXPORT\"
choose \"regedit_store/registry.zoldb\"
answer yes
answer ok
command \"REGEXPORT\"
choose \"regedit_store/user.zolxreg\"
command \"REGEXPORT\"
choose \"regedit_store/user.zolxreg\"
answer no
choose none
command \"REGEND\"
")
foreach(want "\"Confirm Save As\" -> yes" "is the host's own registry store: an export cannot replace it"
        "exported 7 keys to" "\"Confirm Save As\" -> no" "Save As -> cancelled")
  string(FIND "${out}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the export run lacks ${want}:\n${out}")
  endif()
endforeach()

run(start "submit \"REGEDIT\"
node select \"ZOL_REGISTRY\" \"HKEY_USER_ROOT\" in tree#1
command \"REGEND\"
")
string(FIND "${out}" "[message] \"Registry Editor\": HKEY_USER_ROOT" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the next session has no registry editor:\n${out}")
endif()
