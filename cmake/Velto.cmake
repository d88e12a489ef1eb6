# Helpers shared by every folder's CMakeLists.txt.

# The Firebird client library and its OO API headers.
add_library(Firebird::fbclient INTERFACE IMPORTED)
find_library(FBCLIENT_LIBRARY fbclient REQUIRED)
target_link_libraries(Firebird::fbclient INTERFACE ${FBCLIENT_LIBRARY})
# The headers are not warning-clean; include them as system headers.
target_include_directories(Firebird::fbclient SYSTEM INTERFACE /usr/include/firebird)

# velto_add_tests(<folder> <libraries...> [PROCESSORS <n>]
#                 [WHOLE_SUITES <suite>...]): one test program per folder from
# <folder>/tests/*.cpp, each test a CTest case labelled by the folder.
# PROCESSORS counts each case as n of ctest's parallel slots, for cases that
# run the server program and simulated controllers beside them. A suite named
# in WHOLE_SUITES is one case, "<suite>.*", all its tests in one process:
# for suites that build a world once (the server with its database and
# simulators), which would otherwise be built again for every test.
function(velto_add_tests folder)
  if(NOT VELTO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROCESSORS" "WHOLE_SUITES")
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS 1)
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  set(target ${folder}Tests)
  add_executable(${target} ${test_sources})
  target_link_libraries(${target} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock velto_test_main)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                             JOB_POOL_COMPILE velto_test_compile)
  # A test that hangs fails after its time instead of holding up the run.
  set(properties LABELS ${folder}
                 PROCESSORS ${arg_PROCESSORS}
                 TIMEOUT 600
                 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0"
                 # A second variable in ENVIRONMENT would need a ";", which the
                 # discovery script splits off and loses.
                 ENVIRONMENT_MODIFICATION "VELTO_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
  set(whole "")
  foreach(suite IN LISTS arg_WHOLE_SUITES)
    add_test(NAME ${suite}.* COMMAND ${target} --gtest_filter=${suite}.*
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${suite}.* PROPERTIES ${properties})
    set_tests_properties(${suite}.* PROPERTIES TIMEOUT 1200)
    list(APPEND whole ${suite}.*)
  endforeach()
  set(filter "")
  if(whole)
    list(JOIN whole ":" filter)
    set(filter "-${filter}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${filter}"
    PROPERTIES ${properties})
endfunction()

# velto_window_library(<name> <libraries...> [PROCESSORS <n>]): a program's
# window mode ("-app"), the units of the calling folder as the library <name>
# on the libraries, qtplatform and Qt's widgets, with its tests on the test
# fixtures and Qt's test library. A library of its own, so the program's core
# and its daemon stay free of Qt; the program links it for "-app".
function(velto_window_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROCESSORS" "")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  velto_sources(sources)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${arg_UNPARSED_ARGUMENTS} qtplatform Qt6::Widgets)
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS 1)
  endif()
  velto_add_tests(${name} ${name} testing Qt6::Test PROCESSORS ${arg_PROCESSORS})
endfunction()

# velto_sources(<var>): the units of the calling folder, u<Name>.cpp with u<Name>.h.
macro(velto_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
endmacro()

# velto_program_version(<target>): the text file <program>.version beside the
# built program, holding its file version "major.minor.release.build" (the
# project version with build number 0 unless it names a fourth part), which
# the programs read for one another in place of a version resource.
function(velto_program_version target)
  set(version ${PROJECT_VERSION})
  if("${PROJECT_VERSION_TWEAK}" STREQUAL "")
    set(version ${version}.0)
  endif()
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:${target}>.version
       CONTENT "${version}\n" TARGET ${target})
endfunction()
