# Build speed. Every library and test program is compiled with one of four
# precompiled headers (plain C++, Qt, and each of them with GoogleTest), each
# built once by a small host target and reused by the others; every target
# is built as a unity build (zv_use_unity); CI builds keep line tables
# only as debug information (enough for sanitizer and crash reports).
option(ZOVAR_PCH "Precompiled headers shared between targets" ON)
option(ZOVAR_UNITY "Unity builds: every library and test program compiled a few sources at a time as one unit" ON)
set(ZOVAR_UNITY_BATCH 8 CACHE STRING "Sources compiled together as one unit under ZOVAR_UNITY")
option(ZOVAR_LINE_TABLES "Debug information: line tables only (smaller objects, faster builds)" OFF)

if(ZOVAR_LINE_TABLES)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()
endif()
# The linker: LLVM's lld links the large test programs in half the time
# of the default one (CI uses it; scripts/install-deps.sh installs it).
set(ZOVAR_LINKER "" CACHE STRING "Linker for -fuse-ld= (lld, gold; empty: the compiler's default)")
if(ZOVAR_LINKER)
  add_link_options(-fuse-ld=${ZOVAR_LINKER})
endif()
# The screen and database test programs in a few GoogleTest shards each
# instead of one process per test (zv_test SHARDS); CI turns it on.
option(ZOVAR_TEST_SHARDS "Run the large test programs as a few shards each, not one process per test" OFF)
if(ZOVAR_PCH)
  # A precompiled header that does not fit a target's flags is skipped by
  # the compiler (the headers are then read as text): say so.
  add_compile_options(-Winvalid-pch)
endif()

# Headers most sources include, by family.
set(ZV_PCH_core <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept>
  <string> <string_view> <utility> <vector>)
set(ZV_PCH_qt ${ZV_PCH_core} <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QPointer> <QRegularExpression> <QString> <QStringList> <QTimer> <QVariant> <QCoreApplication>
  <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QCheckBox> <QComboBox>
  <QHeaderView> <QTableView> <QTableWidget> <QListWidget> <QBoxLayout> <QGridLayout> <QKeyEvent>
  <QImage> <QSqlQuery>)
set(ZV_PCH_test ${ZV_PCH_core} <gtest/gtest.h>)
set(ZV_PCH_qt_test ${ZV_PCH_qt} <gtest/gtest.h> <QtTest/QTest>)

# zv_use_unity(<target>): with ZOVAR_UNITY, the target's sources are
# compiled ZOVAR_UNITY_BATCH at a time as one unit. A unit of the sanitizer
# build costs about a second and a half before its first line (the
# precompiled header read, its code generated), as much as a small source's
# own work, so units of several sources halve the build of the tests. Every
# source below a folder may meet any other of its target in one unit: the
# names a source keeps to itself (anonymous namespaces, statics, `using`
# declarations at file scope) must differ from those of the target's other
# sources.
function(zv_use_unity target)
  if(ZOVAR_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZOVAR_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A source included in a unit is a header to GCC, which then warns of a
      # test fixture in an anonymous namespace that a TEST_F derives from.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# zv_use_pch(<target> <family>): core, qt, test or qt_test. The family's
# host (zv_pch_<family>) links what the family's targets link, so that their
# flags and definitions match the precompiled header's.
function(zv_use_pch target family)
  if(NOT ZOVAR_PCH)
    return()
  endif()
  set(host zv_pch_${family})
  if(NOT TARGET ${host})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${host}.cpp
      CONTENT "// host of the ${family} precompiled header\nnamespace { [[maybe_unused]] int zv_pch_unit; }\n")
    add_library(${host} STATIC ${CMAKE_BINARY_DIR}/${host}.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    if(family MATCHES "^qt")
      target_link_libraries(${host} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport
        Qt6::Network Qt6::SerialPort)
    endif()
    if(family MATCHES "test$")
      target_link_libraries(${host} PUBLIC GTest::gtest)
    endif()
    if(family STREQUAL "qt_test")
      target_link_libraries(${host} PUBLIC Qt6::Test)
    endif()
    target_precompile_headers(${host} PRIVATE ${ZV_PCH_${family}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# zv_module(<target> [QT] [EXCLUDE <regex>] [DEPS <targets>...])
# One static library per folder; every source below the folder is taken
# (minus EXCLUDE), so adding a file needs no edit here. Its sources are
# compiled a few at a time as one unit (zv_use_unity).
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
    zv_use_pch(${name} core)
  else()
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
    zv_use_pch(${name} qt)
  endif()
  zv_use_unity(${name})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# zv_test(<target> <folder-under-tests> [QT] [WHOLE] [EXCLUDE <regex>]
#         [PREFIX <test-name-prefix>] [LABELS ...] [DEPS ...] [PROPERTIES ...]
#         [SOURCES ...])
# One GoogleTest program per tested folder; each TEST becomes a CTest test.
# SOURCES names the program's sources instead of every source of the folder
# (the rest of the folder compiled once in a library the program links).
# WHOLE makes the program one CTest test instead (programs of many quick
# tests that need no process of their own: the start-up of a process per
# test would cost more than the tests); its output names every test, and
# a failure's output the failed ones. A folder that holds its own
# test_main.cpp gets no default main; QT programs get the default main that
# brings up an offscreen QApplication. PREFIX tells apart the tests of two
# programs built from the same folder.
# SHARDS <n>: with ZOVAR_TEST_SHARDS on (CI turns it on), the program runs as
# n CTest tests <name>-shard-<i>-of-<n>, each a GoogleTest shard
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX) of about 1/n of its tests in one
# process, instead of one process per test: under the sanitizers a process's
# start-up (shadow memory, Qt) costs as much as a quick test. The output
# names every test it ran, and a failure's output the failed one; each test
# must leave the process as it found it. Off, every test is a CTest test of
# its own (ctest -R Suite.Test).
function(zv_test name dir)
  cmake_parse_arguments(T "QT;WHOLE" "EXCLUDE;PREFIX;SHARDS" "LABELS;DEPS;PROPERTIES;SOURCES" ${ARGN})
  if(T_SOURCES)
    set(srcs ${T_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${dir}/*.h)
  endif()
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
  elseif(T_QT AND "zv_app" IN_LIST T_DEPS)
    set(main_lib zv_test_main_app)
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
  if(T_QT)
    zv_use_pch(${name} qt_test)
  else()
    zv_use_pch(${name} test)
  endif()
  zv_use_unity(${name})
  if(NOT T_LABELS)
    set(T_LABELS ${dir})
  endif()
  if(T_WHOLE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ${T_PROPERTIES})
    return()
  endif()
  if(T_SHARDS AND ZOVAR_TEST_SHARDS)
    foreach(i RANGE 1 ${T_SHARDS})
      math(EXPR index "${i} - 1")
      set(shard ${name}-shard-${i}-of-${T_SHARDS})
      add_test(NAME ${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${shard} PROPERTIES LABELS "${T_LABELS}"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}" ${T_PROPERTIES})
    endforeach()
    return()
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
