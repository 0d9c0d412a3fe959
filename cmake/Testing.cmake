# Google Test: the system's package natively, compiled from Debian's googletest
# sources for the Windows builds.
enable_testing()
if(WIN32)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(TW_GTEST_MAIN gtest_main)
  set(TW_GTEST gtest)
  set(TW_GMOCK gmock)
  # Tests run under wine of the build's own architecture, in a private prefix.
  if(TW_I686)
    set(TW_WINE_ARCH win32)
  else()
    set(TW_WINE_ARCH win64)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${PROJECT_SOURCE_DIR}/scripts/wine-run;${TW_WINE_ARCH};${CMAKE_BINARY_DIR}/wine")
else()
  find_package(GTest REQUIRED)
  set(TW_GTEST_MAIN GTest::gtest_main)
  set(TW_GTEST GTest::gtest)
  set(TW_GMOCK GTest::gmock)
endif()

# tw_add_test(<name> SOURCES ... LIBS ...): one test program, one ctest entry.
function(tw_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${TW_GTEST_MAIN} ${TW_GMOCK})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
