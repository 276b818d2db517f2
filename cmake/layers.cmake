# The layering, declared once. Every library is one folder (or one inner layer
# of a program folder) and its link dependencies are the layering: a layer
# reaches only the layers below it. The same declarations give the tests
# their programs (tests/<folder> -> test_<folder>) and tests/layering.sh its
# table of allowed includes (layers.txt in the build folder).

# zep_library(<target> <folder> [DEPS <target>...] [PRIVATE_DEPS <target>...])
# Sources are the .cpp files directly in the folder, main.cpp aside.
function(zep_library target dir)
  cmake_parse_arguments(L "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set_property(GLOBAL APPEND PROPERTY ZEP_BUILT_SOURCES ${srcs})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${L_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZEP_LAYERS ${target})
  set_property(GLOBAL PROPERTY ZEP_LAYER_DIR_${target} ${dir})
  set_property(GLOBAL PROPERTY ZEP_LAYER_DEPS_${target} ${L_DEPS})
endfunction()

# zep_program(<name> FOLDER <folder>
#             [DEPS <target>...]                    a program of one layer, or
#             [LAYER <name> DEPS <layer or target>...]...   inner layers, lowest first
#             [HELP <file>...] [MAN <page>])
# Declares the program's libraries (zep_<folder>, or zep_<folder>_<layer>
# for each inner layer; a DEPS entry naming an earlier layer of the same
# program means that layer), its executable over the top one from
# <folder>/main.cpp, its test programs, its installed help files and its
# manual page.
function(zep_program name)
  set(folder "")
  set(help "")
  set(man "")
  set(layers "")
  set(mode "")
  set(current "")
  foreach(arg ${ARGN})
    if(arg MATCHES "^(FOLDER|LAYER|DEPS|HELP|MAN)$")
      set(mode ${arg})
      continue()
    endif()
    if(mode STREQUAL "FOLDER")
      set(folder ${arg})
    elseif(mode STREQUAL "LAYER")
      set(current ${arg})
      list(APPEND layers ${arg})
      set(deps_${arg} "")
    elseif(mode STREQUAL "DEPS")
      if(current STREQUAL "")
        list(APPEND deps_ ${arg})
      elseif(arg IN_LIST layers)
        string(REPLACE "/" "_" module ${folder}/${arg})
        list(APPEND deps_${current} zep_${module})
      else()
        list(APPEND deps_${current} ${arg})
      endif()
    elseif(mode STREQUAL "HELP")
      list(APPEND help ${PROJECT_SOURCE_DIR}/${arg})
    elseif(mode STREQUAL "MAN")
      set(man ${PROJECT_SOURCE_DIR}/${arg})
    endif()
  endforeach()
  if(layers)
    foreach(layer ${layers})
      string(REPLACE "/" "_" top zep_${folder}/${layer})
      zep_library(${top} ${folder}/${layer} DEPS ${deps_${layer}})
    endforeach()
  else()
    set(top zep_${folder})
    zep_library(${top} ${folder} DEPS ${deps_})
  endif()

  add_executable(${name} ${folder}/main.cpp)
  target_link_libraries(${name} PRIVATE ${top})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  set_property(GLOBAL APPEND PROPERTY ZEP_BUILT_SOURCES ${PROJECT_SOURCE_DIR}/${folder}/main.cpp)
  # The folder of main.cpp reaches what the top layer reaches.
  set_property(GLOBAL APPEND PROPERTY ZEP_PROGRAMS ${name})
  if(layers)
    set_property(GLOBAL APPEND PROPERTY ZEP_LAYERS zep_${folder}_main)
    set_property(GLOBAL PROPERTY ZEP_LAYER_DIR_zep_${folder}_main ${folder})
    set_property(GLOBAL PROPERTY ZEP_LAYER_DEPS_zep_${folder}_main ${top})
  endif()

  if(help)
    # A help file missing from the program's help directory is taken from here.
    install(FILES ${help} DESTINATION ${CMAKE_INSTALL_DATADIR}/zep)
    # The names every program's help files go by, for the tool that copies
    # them onto a server (zep_help_file_names).
    foreach(file ${help})
      get_filename_component(help_name ${file} NAME)
      set_property(GLOBAL APPEND PROPERTY ZEP_HELP_FILES ${help_name})
    endforeach()
    target_compile_definitions(${top} PRIVATE
                               ZEP_HELP_INSTALL_DIR="${CMAKE_INSTALL_FULL_DATADIR}/zep")
  endif()
  if(man)
    set_property(GLOBAL APPEND PROPERTY ZEP_MAN_PAGES ${man})
  endif()
endfunction()

# The folders a layer's files may include: its own and those of every layer
# it links, directly or through others.
function(zep_layer_reach target out)
  set(reach "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_property(dir GLOBAL PROPERTY ZEP_LAYER_DIR_${t})
    if(NOT dir OR dir IN_LIST reach)
      continue()
    endif()
    list(APPEND reach ${dir})
    get_property(deps GLOBAL PROPERTY ZEP_LAYER_DEPS_${t})
    list(APPEND todo ${deps})
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# layers.txt: one line a folder, the folder first, then what it may include.
function(zep_write_layer_table file)
  get_property(layers GLOBAL PROPERTY ZEP_LAYERS)
  set(text "")
  foreach(t ${layers})
    zep_layer_reach(${t} reach)
    list(JOIN reach " " line)
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# zep_help_file_names(<target> <header>): writes <header> (a path below the
# build's generated/ folder, as it is included) with ZEP_HELP_FILE_NAMES, the
# quoted names of every help file the programs declared so far, separated by
# commas, and lets <target> include it.
function(zep_help_file_names target header)
  get_property(names GLOBAL PROPERTY ZEP_HELP_FILES)
  list(TRANSFORM names REPLACE "^(.+)$" "\"\\1\"")
  list(JOIN names ", " quoted)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/${header}
       CONTENT "// Made by the build from the programs' HELP lists.\n#pragma once\n#define ZEP_HELP_FILE_NAMES ${quoted}\n")
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
endfunction()
