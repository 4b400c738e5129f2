# Writes OUT: a C++ source holding the concatenated string-table files TABLES of language LANG. An id given twice
# stops the build, since the later text would silently replace the earlier one.
set(text "")
set(seen "")
foreach(table ${TABLES})
  file(READ ${table} part)
  string(APPEND text "${part}\n")
  file(STRINGS ${table} entries REGEX "^[0-9]+\t")
  foreach(entry ${entries})
    string(REGEX MATCH "^[0-9]+" id "${entry}")
    get_filename_component(name ${table} NAME)
    list(FIND seen "${id}" index)
    if(NOT index EQUAL -1)
      message(FATAL_ERROR "String id ${id} of ${LANG}/${name} is given twice")
    endif()
    list(APPEND seen "${id}")
  endforeach()
endforeach()
file(WRITE ${OUT} "// Generated from resources/strings/${LANG}; do not edit.\n"
  "#include \"resources/BuiltInStringTables.h\"\n"
  "namespace kelvaro_resources {\n"
  "extern const char* const kStringTable_${LANG};\n"
  "const char* const kStringTable_${LANG} = R\"kelvaro_strings(${text})kelvaro_strings\";\n"
  "}\n")
