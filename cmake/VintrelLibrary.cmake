# vintrel_library(NAME DEPENDS dep...): one static library per source folder, from every .cpp in it,
# so that a new file needs no edit of a shared list.
function(vintrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose code is still all in headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# vintrel_test_folder(FOLDER LABEL DEPENDS dep...): one GoogleTest program for tests/FOLDER/*_test.cpp.
function(vintrel_test_folder folder)
  cmake_parse_arguments(ARG "" "LABEL" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  set(target vintrel_${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vintrel_test_support ${ARG_DEPENDS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    VINTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VINTREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(label core)
  if(ARG_LABEL)
    set(label ${ARG_LABEL})
  endif()
  gtest_discover_tests(${target} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  # A property whose value is a list (the environment) cannot pass through gtest_discover_tests: it
  # splits the list into words and shifts every property after it. ctest sets these instead, from a
  # file it reads after the discovered tests.
  # The tests' journals and caches never reach the user's own folders.
  set(environment "QT_QPA_PLATFORM=offscreen;XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state;XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
  # Leaks inside third-party libraries are not ours to fix; tests/support/lsan.supp names them.
  if(VINTREL_SANITIZE)
    list(APPEND environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
  set(extra "")
  # The desktop tests start udevd and udisksd, which act on every device of the machine: one at a time.
  if(label STREQUAL "desktop" OR label STREQUAL "realcard")
    set(extra " RUN_SERIAL TRUE")
  endif()
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${properties_file}
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${environment}\"${extra})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()
