# The libraries Qarn's modules link, found the same way by this build (cmake/Dependencies.cmake) and by a
# game that builds on the installed package (QarnConfig.cmake installs this file beside itself). Every
# one is a Debian package. The modules are static libraries, so a consumer needs each library they link,
# not only those their headers include.
#
# qarn_dependency(PACKAGE [ARGS...]) is find_package(PACKAGE ARGS... REQUIRED) here and find_dependency
# in QarnConfig.cmake. A new dependency of an installed module goes in the block of that module.
if(QARN_FROM_CONFIG)
  include(CMakeFindDependencyMacro)
  macro(qarn_dependency)
    find_dependency(${ARGV})
  endmacro()
else()
  macro(qarn_dependency)
    find_package(${ARGV} REQUIRED)
  endmacro()
endif()

# platform_core (its headers include fmt and glm)
qarn_dependency(Threads)
qarn_dependency(fmt CONFIG)
qarn_dependency(glm CONFIG)
qarn_dependency(PkgConfig)

# platform_data
qarn_dependency(OpenSSL)
qarn_dependency(SQLite3)
qarn_dependency(nlohmann_json CONFIG)  # platform_sdk's headers include it as well

# platform_net
qarn_dependency(CURL)

# platform_world: Recast/Detour navigation (Debian ships neither a CMake package nor a pkg-config file)
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
if(NOT TARGET recast)
  add_library(recast INTERFACE IMPORTED GLOBAL)
  target_include_directories(recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
  target_link_libraries(recast INTERFACE ${DETOUR_CROWD_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})
endif()

# frame: the image decoder
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)

# devtools: zip extraction
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()

# platform_desktop, the desktop host (ARMYBATTLE_DESKTOP_HOST): the SDL2 window and Dear ImGui
if(QARN_DESKTOP_HOST)
  qarn_dependency(SDL2 CONFIG)
  qarn_dependency(SDL2_ttf CONFIG)
  if(NOT TARGET PkgConfig::IMGUI)
    pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui)
  endif()
  find_path(DEJAVU_FONT_DIR DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
endif()
