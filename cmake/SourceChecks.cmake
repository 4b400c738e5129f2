# Whole-tree checks run by CTest: the folders' layering and the string ids of the user-interface folders.

# Folders in layer order; a folder may use only folders of a lower layer. Folders of one layer never use each other.
# A name with a '/' is a subfolder with a library of its own; its parent need not be a layer itself (app only holds
# its subfolders).
set(KELVARO_LAYERS
  "resources" "foundation" "dbclient/values" "comm dbclient" "database" "devices" "graphlib grid" "toolkit"
  "app/document" "app/shell" "app/grids" "app/views" "app/frame" "reports settingsui users" "program")
# Folders that never use Qt.
set(KELVARO_QT_FREE resources foundation comm dbclient database devices)

# The links of every library target of the layered folders, one "<folder> <linked item> <linked folder>" a line;
# folders as paths in the tree, "-" for an item from outside it.
function(kelvaro_write_link_edges out)
  set(lines)
  foreach(layer ${KELVARO_LAYERS})
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder ${folders})
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
        continue()
      endif()
      # A subfolder is listed on its own and may be reached again through its parent; the duplicates go below.
      set(dirs ${PROJECT_SOURCE_DIR}/${folder})
      get_property(subdirs DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} PROPERTY SUBDIRECTORIES)
      list(APPEND dirs ${subdirs})
      foreach(dir ${dirs})
        file(RELATIVE_PATH user ${PROJECT_SOURCE_DIR} ${dir})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
          get_target_property(type ${target} TYPE)
          if(NOT type MATCHES "LIBRARY$")
            continue()
          endif()
          get_target_property(links ${target} LINK_LIBRARIES)
          get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
          foreach(link ${links} ${interface})
            if(NOT link OR link MATCHES "NOTFOUND$" OR link MATCHES "^\\$<")
              continue()
            endif()
            set(linked "-")
            if(TARGET ${link})
              get_target_property(imported ${link} IMPORTED)
              if(NOT imported)
                get_target_property(source ${link} SOURCE_DIR)
                file(RELATIVE_PATH linked ${PROJECT_SOURCE_DIR} ${source})
              endif()
            endif()
            list(APPEND lines "${user} ${link} ${linked}")
          endforeach()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${out} "${text}\n")
endfunction()

if(KELVARO_TESTS)
  set(edges ${PROJECT_BINARY_DIR}/layering/links.txt)
  kelvaro_write_link_edges(${edges})
  set(check ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
  add_test(NAME source_layering
    COMMAND ${CMAKE_COMMAND} "-DLAYERS=${KELVARO_LAYERS}" "-DQT_FREE=${KELVARO_QT_FREE}" -DEDGES=${edges}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${check})
  # The check itself must catch a folder that links or includes one above it.
  add_test(NAME source_layering_catches_upward_use
    COMMAND ${CMAKE_COMMAND} "-DLAYERS=${KELVARO_LAYERS}" "-DQT_FREE=${KELVARO_QT_FREE}"
            -DEDGES=${PROJECT_SOURCE_DIR}/cmake/planted/links.txt -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/cmake/planted
            -P ${check})
  set_tests_properties(source_layering_catches_upward_use PROPERTIES
    PASS_REGULAR_EXPRESSION
      "app/frame links settingsui[^@]*app/grids links app/views[^@]*devices links Qt6::Core[^@]*app/shell/PlantedUpward.cpp:2: app/shell includes app/frame[^@]*toolkit/Planted.cpp:2: toolkit includes app/shell")

  set(ids ${PROJECT_SOURCE_DIR}/cmake/CheckStringIds.cmake)
  add_test(NAME source_string_ids
    COMMAND ${CMAKE_COMMAND} -DTABLES=${PROJECT_SOURCE_DIR}/resources/strings/en -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            "-DFOLDERS=toolkit;app;settingsui;reports;users;program" -P ${ids})
  # ... and a text id or an IDS_ constant that the table lacks.
  add_test(NAME source_string_ids_catches_missing_id
    COMMAND ${CMAKE_COMMAND} -DTABLES=${PROJECT_SOURCE_DIR}/resources/strings/en
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/cmake/planted "-DFOLDERS=app" -P ${ids})
  set_tests_properties(source_string_ids_catches_missing_id PROPERTIES
    PASS_REGULAR_EXPRESSION
      "PlantedText.cpp:4: string id 46998 .IDS_PLANTED = 46998. is not[^@]*PlantedText.cpp:8: string id 46999 .ShellText.46999.")
endif()
