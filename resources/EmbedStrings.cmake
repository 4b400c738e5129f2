# Writes OUT: a C++ source holding the concatenated string-table files TABLES of language LANG.
set(text "")
foreach(table ${TABLES})
  file(READ ${table} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUT} "// Generated from resources/strings/${LANG}; do not edit.\n"
  "#include \"resources/BuiltInStringTables.h\"\n"
  "namespace kelvaro_resources {\n"
  "extern const char* const kStringTable_${LANG};\n"
  "const char* const kStringTable_${LANG} = R\"kelvaro_strings(${text})kelvaro_strings\";\n"
  "}\n")
