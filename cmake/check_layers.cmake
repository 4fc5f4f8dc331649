# cmake -DSOURCE_DIR=<repository> -P check_layers.cmake
#
# The layers the includes keep, lowest first. Each folder below may include
# only the folders named for it; a screen's header (frm_*.h) only of its own
# folder. A file that includes anything else is listed with the include and
# the check fails.
#
#   platform/  the data layer, dialogs, ports, the clock
#   books/     the sale's state, the money rules, the ledger
#   station/   the data module, the login state and the operator, the
#              approvals, the station's settings, its action log and printers
#   stock/     a sale's stock-out and its return
#   pix/       the BR Code, the providers, the charges, the PIX form
#   payment/   payment lines, finish, discount, cash register and closing,
#              and their dialogs
#   nfce/      the NFC-e of a sale, its console, cancellation and reversal
#   orders/    tables, tabs, tokens, deliveries, online orders, tickets
#   sale/, catalogue/, tools/, app/: the main screen and start-up above
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR not given")
endif()

set(layers books station stock pix payment nfce orders)
set(allowed_books platform books)
set(allowed_station platform books station)
set(allowed_stock platform books station stock)
set(allowed_pix platform books pix)
set(allowed_payment platform books station payment pix)
set(allowed_nfce platform books station stock pix payment nfe nfce)
set(allowed_orders platform books station stock pix payment orders)

set(faults "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  list(SORT files)
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/[^\"]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      string(REGEX REPLACE "/.*$" "" top "${header}")
      get_filename_component(name "${header}" NAME)
      set(bad FALSE)
      if(NOT top IN_LIST allowed_${layer})
        set(bad TRUE)
      elseif(name MATCHES "^frm_" AND NOT top STREQUAL layer)
        set(bad TRUE)
      endif()
      if(bad)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
        string(REPLACE ";" ", " may "${allowed_${layer}}")
        string(APPEND faults "\n  ${rel}: ${header} (${layer}/ includes only ${may}, no screen of another folder)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes past their layer:${faults}")
endif()
string(REPLACE ";" ", " kept "${layers}")
message(STATUS "Layers kept: ${kept}")
