# Build helpers shared by every folder of the project.

# Adds every immediate sub-folder of the current source folder that has a CMakeLists.txt.
function(yuf_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# yuf_library(<target> GROUP <group> SOURCES ... [LIBS ...])
# A static library of one source folder. GROUP names the umbrella library that collects the
# folder libraries of one layer (yuf_shared, yuf_model, ...).
function(yuf_library target)
  cmake_parse_arguments(A "" "GROUP" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(A_LIBS)
    target_link_libraries(${target} PUBLIC ${A_LIBS})
  endif()
  if(A_GROUP)
    set_property(GLOBAL APPEND PROPERTY YUF_GROUP_${A_GROUP} ${target})
  endif()
endfunction()

# Creates the umbrella INTERFACE library <group> from every folder library registered with it.
function(yuf_group_library group)
  get_property(members GLOBAL PROPERTY YUF_GROUP_${group})
  add_library(${group} INTERFACE)
  if(members)
    target_link_libraries(${group} INTERFACE ${members})
  endif()
endfunction()

# yuf_test(<target> SOURCES ... [LIBS ...] [LABELS ...] [GUI] [TIMEOUT s])
# A GoogleTest program with the shared main (QCoreApplication, or QApplication with GUI) and the
# shared ThreadSanitizer suppressions. Every test case is registered with CTest under the given
# labels. A program that starts threads of its own (std::thread, worker threads, pool tasks) adds
# the label `threads`: scripts/test then also builds and runs it under ThreadSanitizer (target
# yuf_threads_tests builds every such program).
function(yuf_test target)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${target} PRIVATE yuf_test_main_gui)
  else()
    target_link_libraries(${target} PRIVATE yuf_test_main)
  endif()
  target_link_libraries(${target} PRIVATE yuf_tsan_suppressions ${A_LIBS})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if("threads" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY YUF_THREADS_TESTS ${target})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${target}_TESTS
    PROPERTIES TIMEOUT ${A_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # Labels are set after discovery, so that several labels stay one list.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${A_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# yuf_python_test(<name> SCRIPT <file> [ARGS ...] [LABELS ...] [DEPENDS_TARGET t])
# An independent check written in python3, run by CTest.
function(yuf_python_test name)
  cmake_parse_arguments(A "" "SCRIPT" "ARGS;LABELS" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${A_SCRIPT} ${A_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT 300
    ENVIRONMENT "YUF_SOURCE_DIR=${PROJECT_SOURCE_DIR};YUF_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# yuf_benchmark(<target> SOURCES ... [LIBS ...]): a Google Benchmark program; built always, never a test.
function(yuf_benchmark target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE yuf_bench_main ${A_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# yuf_fuzzer(<target> SOURCES ... [LIBS ...] [CORPUS dir])
# With YUF_FUZZ a libFuzzer program; otherwise a plain program that runs the given inputs once
# (and the seed corpus as a unit test), so the targets always build and their seeds always pass.
# Every target joins the build target yuf_fuzz_targets and the list fuzz/targets.txt of the
# build folder ("name<TAB>seed folder"), which scripts/fuzz and the smoke run of scripts/test read:
# each target starts from its own CORPUS folder.
function(yuf_fuzzer target)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  if(YUF_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE yuf_fuzz_standalone)
    if(A_CORPUS AND EXISTS "${A_CORPUS}")
      add_test(NAME ${target}_seeds COMMAND ${target} ${A_CORPUS})
      set_tests_properties(${target}_seeds PROPERTIES LABELS unit TIMEOUT 120)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY YUF_FUZZ_TARGETS ${target})
  set_property(GLOBAL APPEND_STRING PROPERTY YUF_FUZZ_LIST "${target}\t${A_CORPUS}\n")
endfunction()
