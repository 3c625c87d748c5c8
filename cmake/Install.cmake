# The Qarn package: the framework's modules with their headers under include/qarn/<folder>/ (the same
# paths as in this tree, e.g. #include "frame/EventController.h"), QarnTargets.cmake with the targets
# as Qarn::<module>, and QarnConfig.cmake, which finds their dependencies (cmake/QarnDependencies.cmake).
#   cmake --install build/release --prefix PREFIX     then, in a game:   find_package(Qarn 1.0 REQUIRED)
# The game (game/, app/) is not part of it.
include(CMakePackageConfigHelpers)

set(qarn_modules
  platform_core platform_headless platform_data platform_datetime platform_net platform_world platform_sdk
  platform_gui platform_audio frame persistence services_ads services_analytics services_time services_location
  services_mocks services devtools)
if(ARMYBATTLE_DESKTOP_HOST)
  list(APPEND qarn_modules platform_desktop)
endif()

set(QARN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Qarn)
foreach(module ${qarn_modules})
  add_library(Qarn::${module} ALIAS ${module})
  set_target_properties(${module} PROPERTIES OUTPUT_NAME qarn_${module})  # libqarn_frame.a, not libframe.a
  # Each module's public headers are those of the folder of its sources (services: its top level).
  get_target_property(sources ${module} SOURCES)
  list(GET sources 0 first)
  get_filename_component(folder ${first} DIRECTORY)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  install(FILES ${headers} DESTINATION ${QARN_INSTALL_INCLUDEDIR}/${relative} COMPONENT qarn)
endforeach()

install(TARGETS ${qarn_modules} EXPORT QarnTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qarn)
install(EXPORT QarnTargets NAMESPACE Qarn:: DESTINATION ${QARN_INSTALL_CMAKEDIR} COMPONENT qarn)

set(QARN_DESKTOP_HOST ${ARMYBATTLE_DESKTOP_HOST})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QarnConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QarnConfig.cmake INSTALL_DESTINATION ${QARN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QarnConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QarnConfig.cmake ${PROJECT_BINARY_DIR}/QarnConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/QarnDependencies.cmake
        DESTINATION ${QARN_INSTALL_CMAKEDIR} COMPONENT qarn)
