# zv_module(<target> [QT] [EXCLUDE <regex>] [DEPS <targets>...])
# One static library per folder; every source below the folder is taken
# (minus EXCLUDE), so adding a file needs no edit here.
function(zv_module name)
  cmake_parse_arguments(M "QT" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(M_QT)
    # moc/uic re-run only when a file they parsed last time changes, so a
    # file added later (a new .ui and the .cpp including its header) would go
    # unseen until the build is wiped. This generated unit lists the module's
    # files and is rewritten when the list changes, which re-runs them.
    string(REPLACE ";" "\n// " listing "${srcs}")
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.cpp
      CONTENT "// Files of ${name}:\n// ${listing}\nnamespace { [[maybe_unused]] int zv_files_unit; }\n")
    list(APPEND srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.cpp)
  endif()
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// this module has no sources yet\nnamespace { [[maybe_unused]] int zv_empty_unit; }\n")
    list(APPEND srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(NOT M_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  else()
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# zv_test(<target> <folder-under-tests> [QT] [EXCLUDE <regex>] [PREFIX <test-name-prefix>]
#         [LABELS ...] [DEPS ...] [PROPERTIES ...])
# One GoogleTest program per tested folder; each TEST becomes a CTest test.
# A folder that holds its own test_main.cpp gets no default main; QT programs
# get the default main that brings up an offscreen QApplication. PREFIX tells
# apart the tests of two programs built from the same folder.
function(zv_test name dir)
  cmake_parse_arguments(T "QT" "EXCLUDE;PREFIX" "LABELS;DEPS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${dir}/*.h)
  if(T_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${T_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set(own_main FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "/test_main\\.cpp$")
      set(own_main TRUE)
    endif()
  endforeach()
  if(own_main)
    set(main_lib "")
  elseif(T_QT)
    set(main_lib zv_test_main_qt)
  else()
    set(main_lib zv_test_main)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  endif()
  target_link_libraries(${name} PRIVATE ${T_DEPS} ${main_lib} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ZV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS ${dir})
  endif()
  set(prefix_args "")
  if(T_PREFIX)
    set(prefix_args TEST_PREFIX ${T_PREFIX})
  endif()
  # NO_PRETTY_VALUES: a parameter's printed value (raw bytes of a struct,
  # heap addresses) never becomes part of a CTest name, so names stay the
  # same from run to run (timing history, --rerun-failed).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    ${prefix_args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" ${T_PROPERTIES})
endfunction()
