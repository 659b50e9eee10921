# Compiler flags and the helpers every engine, tool and test target uses.

add_compile_options(-Wall -Wextra)

if(ENGINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ENGINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ENGINE_FUZZ needs clang (CXX=clang++-14)")
  endif()
  # Coverage for libFuzzer in every library; the fuzz targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

# An engine library: one static archive per subsystem, always linked whole so that
# every class's static registration is part of the program. A sub-folder with a
# CMakeLists.txt of its own is a library of its own.
function(engine_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_libraries CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(library IN LISTS own_libraries)
    get_filename_component(folder ${library} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine)
endfunction()

# Links engine libraries whole into a target (library, program or test). Name only
# the topmost libraries a target needs: one named beside a library that already
# depends on it can land in two whole-archive groups and be linked twice.
function(engine_link target visibility)
  foreach(library IN LISTS ARGN)
    target_link_libraries(${target} ${visibility} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endfunction()

# A test program from every source of the current folder and its sub-folders, each
# test a CTest case; helpers at the folder's top are included by their bare names.
# A sub-folder with a CMakeLists.txt of its own is a test program of its own.
# SUPPORT names the helpers' library (test_support unless given).
function(engine_test name)
  cmake_parse_arguments(ARG "" "LABEL;SUPPORT" "LIBRARIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(program IN LISTS own_programs)
    get_filename_component(folder ${program} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  engine_link(${name} PRIVATE ${ARG_LIBRARIES})
  if(NOT ARG_SUPPORT)
    set(ARG_SUPPORT test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_SUPPORT} GTest::gtest_main GTest::gmock)
  # LeakSanitizer's suppressions, each with its reason.
  if(ENGINE_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sanitizer/LeakSuppressions.cpp)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  # Tests never use the developer's display: X11 tests open one of their own.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data"
      ENVIRONMENT_MODIFICATION "DISPLAY=unset:"
    DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)
