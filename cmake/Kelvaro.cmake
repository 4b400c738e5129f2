# Helpers shared by the folders' CMakeLists.

# kelvaro_library(<name> [LIBS <targets>...])
# One static library from every .cpp directly in the calling folder; none while the folder has no source.
function(kelvaro_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# The environment of every test: the leak check with the suppressions of the engine's own allocations. One
# variable per property, since test discovery splits a list value into separate arguments. The leak check leaves the
# dynamic TLS of dlopen'ed libraries alone: the Firebird engine's blocks can hold stale entries at exit that crash
# its thread tracer (the engine's allocations are suppressed anyway).
set(KELVARO_TEST_ENVIRONMENT
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp:intercept_tls_get_addr=0"
  ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=1")

# kelvaro_tests(<name> [QT] [LIBS <targets>...])
# One test program from every .cpp in the calling folder's tests/, each test suite registered with CTest. QT gives the
# program a main that runs the tests inside a QApplication on the offscreen platform.
function(kelvaro_tests name)
  if(NOT KELVARO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # A test program starts once for every test suite it holds: linked at a fixed address, it leaves the loader no
  # relocations to apply, which halves the start of a sanitizer build.
  target_link_options(${name} PRIVATE -no-pie)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} testing_qtmain GTest::gmock GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  kelvaro_discover_suites(${name})
endfunction()

# kelvaro_discover_suites(<test program>)
# Once the program is built, each of its test suites becomes one test with the tests' environment.
function(kelvaro_discover_suites name)
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -D CTEST_FILE=${suites_file} -P ${PROJECT_SOURCE_DIR}/cmake/KelvaroListSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(properties)
  foreach(word IN LISTS KELVARO_TEST_ENVIRONMENT)
    if(word MATCHES "^ENVIRONMENT")
      string(APPEND properties " ${word}")
    else()
      string(APPEND properties " [=[${word}]=]")
    endif()
  endforeach()
  file(WRITE ${include_file}
    "if(EXISTS [=[${suites_file}]=])\n"
    "  include([=[${suites_file}]=])\n"
    "  if(kelvaro_suites)\n"
    "    set_tests_properties(\${kelvaro_suites} PROPERTIES${properties})\n"
    "  endif()\n"
    "else()\n"
    "  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
