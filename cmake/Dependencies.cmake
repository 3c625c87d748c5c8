# Every third-party library comes from a Debian package (scripts/setup.sh installs them). Each one is
# found only when a target that uses it is built: a library-only configure (ARMYBATTLE_GAME,
# ARMYBATTLE_TESTS, ARMYBATTLE_BENCHMARKS and ARMYBATTLE_DESKTOP_HOST off) needs none of GoogleTest,
# Google Benchmark, SDL2 or MPI. A new dependency goes in the block of the targets that use it; one of
# an installed Qarn module goes in cmake/QarnDependencies.cmake, so that the installed package finds it.

# The framework's modules (platform/, frame/, persistence/, services/, devtools/) and the desktop host.
set(QARN_DESKTOP_HOST ${ARMYBATTLE_DESKTOP_HOST})
include(${CMAKE_CURRENT_LIST_DIR}/QarnDependencies.cmake)

# The headers-only tweening library (platform_core's sources).
find_path(TWEENY_INCLUDE_DIR tweeny/easing.h REQUIRED)

# The game's program (app/): its command line and the balance mode's MPI ranks.
if(ARMYBATTLE_GAME)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(MPI REQUIRED COMPONENTS C)
endif()

# The test programs (tests/).
if(ARMYBATTLE_TESTS)
  find_package(GTest CONFIG REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

# The benchmark programs (bench/).
if(ARMYBATTLE_BENCHMARKS)
  find_package(benchmark CONFIG REQUIRED)
endif()
