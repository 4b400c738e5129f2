# Writes OUT: a C++ source holding the graph library's English string table TABLE.
file(READ ${TABLE} text)
file(WRITE ${OUT} "// Generated from graphlib/strings; do not edit.\n"
  "#include \"graphlib/CGraphModuleState.h\"\n"
  "const char* const CGraphModuleState::kBuiltInTable = R\"graph_text(${text})graph_text\";\n")
