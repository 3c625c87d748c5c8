# armybattle_module(NAME DIR [DEPS ...])
# One static library made of every .cpp below DIR (subfolders included). Headers are reached from
# the repository root, e.g. #include "platform/core/World.h", and from include/qarn of an installed
# package with the same paths (cmake/Install.cmake).
function(armybattle_module name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "module ${name}: no source files below ${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  endif()
  add_library(${name} STATIC ${sources})
  armybattle_include_root(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# armybattle_include_root(TARGET): the repository root in this build, include/qarn once installed.
function(armybattle_include_root name)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                            $<INSTALL_INTERFACE:${QARN_INSTALL_INCLUDEDIR}>)
endfunction()

# armybattle_tests(NAME DIR [DEPS ...])
# One GoogleTest program made of every .cpp below DIR, registered with CTest. A subfolder with a
# CMakeLists.txt of its own is another program and is left out of this one.
function(armybattle_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.cpp)
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  foreach(list ${nested_lists})
    get_filename_component(nested ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested}/")
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "test program ${name}: no test sources below ${root}")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ARMYBATTLE_TEST_BINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# armybattle_benchmark(NAME SOURCE [DEPS ...])
function(armybattle_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()
