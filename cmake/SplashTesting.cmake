# splash_gtest(<target> LABEL <label> SOURCES <files...> [LIBS <libs...>])
# One GoogleTest binary; every test in it becomes a CTest test with the label.
# In the Windows build the binary is one test, run through CMAKE_CROSSCOMPILING_EMULATOR
# (Wine).
include(GoogleTest)

function(splash_gtest target)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  if(SPLASH_WINDOWS)
    # Under Wine each process start is costly: one CTest test per binary.
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL})
  else()
    gtest_discover_tests(${target}
      PROPERTIES LABELS ${ARG_LABEL}
      DISCOVERY_TIMEOUT 120
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
