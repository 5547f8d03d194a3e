# Builds every probe of the layers: those in FALLAN must fail to compile, those in COMPILAN must
# compile. Run by CTest (capas.dependencias).
# The lists come separated by commas.
string(REPLACE "," ";" FALLAN "${FALLAN}")
string(REPLACE "," ";" COMPILAN "${COMPILAN}")
set(errores "")
foreach(t IN LISTS FALLAN COMPILAN)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --target ${t}
                  RESULT_VARIABLE r OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
  list(FIND FALLAN ${t} debeFallar)
  if(debeFallar GREATER -1 AND r EQUAL 0)
    string(APPEND errores "${t}: compiled, but its include points up a layer\n")
  elseif(debeFallar GREATER -1 AND NOT salida MATCHES "file not found|No such file")
    string(APPEND errores "${t}: failed, but not for its include\n${salida}\n")
  elseif(debeFallar EQUAL -1 AND NOT r EQUAL 0)
    string(APPEND errores "${t}: did not compile\n${salida}\n")
  else()
    message(STATUS "${t}: as expected")
  endif()
endforeach()
if(errores)
  message(FATAL_ERROR "${errores}")
endif()
