# kelvaro_source_lines(<file> <out-var>): the lines of a source file as a CMake list, every line kept (empty ones
# too, so an index is a line number less one). ';', '[' and ']' are replaced, as they would split or join items.
function(kelvaro_source_lines file out)
  file(READ ${file} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
