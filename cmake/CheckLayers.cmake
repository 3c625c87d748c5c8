# cmake -DROOT=<repository> -P cmake/CheckLayers.cmake
# Fails when a source file includes a header of a layer above its own. The layers, top to bottom:
#   app -> game -> devtools -> services -> persistence -> frame -> platform
# A layer includes its own headers and those of the layers below it. The hosts (platform/headless,
# platform/desktop, platform/web) drive a whole program, so only app/ includes them, besides the hosts
# themselves (the browser's host builds on the desktop one). Tests, benchmarks and fuzz targets sit
# outside the layers.
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: pass -DROOT=<repository>")
endif()

set(layers platform frame persistence services devtools game app)
set(hosts platform/headless platform/desktop platform/web)
set(host_sources "^platform/(headless|desktop|web)/")

set(faults "")
set(rank 0)
foreach(layer ${layers})
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "CheckLayers: no sources below ${ROOT}/${layer}")
  endif()
  foreach(source ${sources})
    file(RELATIVE_PATH name ${ROOT} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      list(FIND layers "${folder}" target)
      if(target GREATER rank)
        string(APPEND faults "\n  ${name} (${layer}) includes ${header} (${folder}, a layer above)")
      endif()
      foreach(host ${hosts})
        if(header MATCHES "^${host}/" AND NOT layer STREQUAL "app" AND NOT name MATCHES "${host_sources}")
          string(APPEND faults "\n  ${name} (${layer}) includes the host header ${header} (app/ only)")
        endif()
      endforeach()
    endforeach()
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that cross the layers the wrong way:${faults}")
endif()
