# The browser build's libraries. scripts/web.sh builds each one from its Debian source package with
# emscripten into a prefix of its own and passes the prefixes in as ARMYBATTLE_WEB_<NAME>; the header-only
# libraries are Debian's installed headers as they are, reached through links so that the rest of
# /usr/include (the host's C library) stays out of sight. The targets carry the native build's names.
foreach(lib ZLIB SQLITE OPENSSL FMT STB RECAST FREETYPE SDL2 SDL2_TTF LIBZIP IMGUI)
  if(NOT ARMYBATTLE_WEB_${lib})
    message(FATAL_ERROR "ARMYBATTLE_WEB_${lib} (a library prefix) is not set: configure through scripts/web.sh")
  endif()
endforeach()

# The code reports failures with exceptions; emscripten leaves catching them off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(web_headers ${CMAKE_BINARY_DIR}/debian-headers)
foreach(dir glm nlohmann CLI tweeny)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh first")
  endif()
  file(MAKE_DIRECTORY ${web_headers})
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()

# web_library(TARGET PREFIX INCLUDE-SUBDIR LIBRARY-NAMES... [DEPS targets...])
function(web_library target prefix include_subdir)
  cmake_parse_arguments(ARG "" "" "LIBS;DEPS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(name ${ARG_LIBS})
    list(APPEND files ${prefix}/lib/lib${name}.a)
  endforeach()
  target_include_directories(${target} SYSTEM INTERFACE ${prefix}/include/${include_subdir})
  target_link_libraries(${target} INTERFACE ${files} ${ARG_DEPS})
endfunction()

function(web_headers target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${web_headers})
endfunction()

web_headers(glm::glm)
web_headers(nlohmann_json::nlohmann_json)
web_headers(CLI11::CLI11)
set(TWEENY_INCLUDE_DIR ${web_headers})
# No threads in the page: what would run on one completes through the main-thread dispatcher.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

web_library(ZLIB::ZLIB ${ARMYBATTLE_WEB_ZLIB} "" LIBS z)
web_library(SQLite::SQLite3 ${ARMYBATTLE_WEB_SQLITE} "" LIBS sqlite3)
web_library(OpenSSL::Crypto ${ARMYBATTLE_WEB_OPENSSL} "" LIBS crypto)
web_library(fmt::fmt ${ARMYBATTLE_WEB_FMT} "" LIBS fmt)
web_library(recast ${ARMYBATTLE_WEB_RECAST} recastnavigation LIBS DetourCrowd Detour Recast)
web_library(Freetype::Freetype ${ARMYBATTLE_WEB_FREETYPE} freetype2 LIBS freetype)
web_library(SDL2::SDL2 ${ARMYBATTLE_WEB_SDL2} SDL2 LIBS SDL2)
# SDL's audio driver calls two functions of emscripten's JavaScript library that only its own port of
# SDL pulls in: without them the page's audio context never starts. (Their names start with "$", which
# no shell passes through unharmed: they come from a file.)
target_link_options(SDL2::SDL2 INTERFACE
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/platform/web/sdl_audio_library.json")
web_library(SDL2_ttf::SDL2_ttf ${ARMYBATTLE_WEB_SDL2_TTF} SDL2 LIBS SDL2_ttf DEPS Freetype::Freetype SDL2::SDL2)
web_library(PkgConfig::LIBZIP ${ARMYBATTLE_WEB_LIBZIP} "" LIBS zip DEPS ZLIB::ZLIB)
set(STB_INCLUDE_DIR ${ARMYBATTLE_WEB_STB}/include)
set(STB_LIBRARY ${ARMYBATTLE_WEB_STB}/lib/libstb.a)
# As Debian's imgui.pc does, Dear ImGui brings stb (its PNG writer serves the screenshots).
web_library(PkgConfig::IMGUI ${ARMYBATTLE_WEB_IMGUI} "" LIBS imgui DEPS SDL2::SDL2 ${STB_LIBRARY})
target_include_directories(PkgConfig::IMGUI SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# The font the page packages beside the game (the same Debian font files the desktop window uses).
find_path(DEJAVU_FONT_DIR DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_CMAKE_FIND_ROOT_PATH)
