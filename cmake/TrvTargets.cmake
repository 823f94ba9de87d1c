# One helper per kind of target, so that warnings, include folders, the
# precompiled header and test registration are declared once.

set(TRV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Flags every target of the project gets (sanitizers for the asan preset).
function(trv_common_flags target)
  target_compile_options(${target} PRIVATE ${TRV_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  if(TRV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(TRV_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(TRV_FUZZ_INSTRUMENT)
    # Every object a fuzz target links sees coverage, ASan and UBSan, and
    # undefined behaviour ends the run instead of printing a line.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# trv_library(NAME target [DIR dir] [SOURCES ...] [LINK libs...] [GUI] [OBJECT])
# A static library (position-independent, so plug-ins can take it in) made of
# every .cpp of DIR (not recursive) plus SOURCES. GUI links the window part of
# the toolkit; everything else links wxBase only.
function(trv_library)
  cmake_parse_arguments(A "GUI;OBJECT" "NAME;DIR" "SOURCES;LINK;DEFINES" ${ARGN})
  set(srcs ${A_SOURCES})
  if(A_DIR)
    file(GLOB globbed CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    list(APPEND srcs ${globbed})
  endif()
  if(NOT srcs)
    # An area whose first sources are still to come: keep the target so that
    # others can name it.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_empty.cpp)
    file(WRITE ${empty} "// no sources yet\n")
    set(srcs ${empty})
  endif()
  if(A_OBJECT)
    add_library(${A_NAME} OBJECT ${srcs})
  else()
    add_library(${A_NAME} STATIC ${srcs})
  endif()
  trv_common_flags(${A_NAME})
  if(A_GUI)
    target_link_libraries(${A_NAME} PUBLIC trv::wxgui)
    target_precompile_headers(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_gui.h)
  else()
    # Engine code: the toolkit's window classes are out of reach on purpose.
    target_link_libraries(${A_NAME} PUBLIC trv::wxbase)
    target_compile_definitions(${A_NAME} PRIVATE wxUSE_GUI=0)
    target_precompile_headers(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_base.h)
  endif()
  target_link_libraries(${A_NAME} PUBLIC ${A_LINK} Boost::boost Threads::Threads)
  set_target_properties(${A_NAME} PROPERTIES TRV_GUI "${A_GUI}")
  if(A_DEFINES)
    target_compile_definitions(${A_NAME} PUBLIC ${A_DEFINES})
  endif()
endfunction()

# trv_program(NAME target SOURCES ... [LINK libs...]) — a program in the staged bin/.
function(trv_program)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LINK" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  trv_common_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} trv::wxgui)
  target_precompile_headers(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_gui.h)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TRV_STAGE_BIN})
endfunction()

# trv_plugin(NAME target SOURCES ... [LINK libs...]) — a cutter-driver plug-in:
# a MODULE library in the staged plug-ins folder that exports only its entry points.
function(trv_plugin)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LINK" ${ARGN})
  add_library(${A_NAME} MODULE ${A_SOURCES})
  trv_common_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} trv::wxgui)
  set_target_properties(${A_NAME} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TRV_STAGE_PLUGINS}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${A_NAME} PRIVATE -Wl,--exclude-libs,ALL
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/plugins/common/exports.map)
  set_property(TARGET ${A_NAME} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/plugins/common/exports.map)
  if(NOT TRV_FUZZ_INSTRUMENT)
    # clang leaves the sanitizer runtime to the program that loads the module.
    target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# Sets out_var to TRUE when one of the targets, or anything they link, is a
# library built with the toolkit's window part.
function(trv_links_gui out_var)
  set(result FALSE)
  foreach(t IN LISTS ARGN)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    get_target_property(gui ${t} TRV_GUI)
    if(gui)
      set(result TRUE)
      break()
    endif()
    get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    if(deps)
      trv_links_gui(sub ${deps})
      if(sub)
        set(result TRUE)
        break()
      endif()
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# trv_test(AREA area [NAME name] [SOURCES ...] [LINK libs...] [GUI])
# A GoogleTest program. Without SOURCES it takes every tests/<area>/*_test.cpp.
# Each test is labelled with its area, and with "gui" when it needs a display.
function(trv_test)
  cmake_parse_arguments(A "GUI" "AREA;NAME" "SOURCES;LINK" ${ARGN})
  if(NOT A_NAME)
    set(A_NAME test_${A_AREA})
  endif()
  set(srcs ${A_SOURCES})
  if(NOT srcs)
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${A_AREA}/*_test.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${A_NAME} ${srcs})
  trv_common_flags(${A_NAME})
  set(labels ${A_AREA})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE trv_test_support_gui)
    list(APPEND labels gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE trv_test_support)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} GTest::gtest GTest::gmock)
  # A test of engine code alone compiles like the engine: without the
  # toolkit's window classes (their type information is not linked in).
  # Decided once the whole tree is read, since libraries may come later.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL trv_test_gui_check ${A_NAME} ${A_GUI} ${A_LINK})")
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  string(REGEX REPLACE "^test_" "" prefix ${A_NAME})
  gtest_discover_tests(${A_NAME}
    TEST_PREFIX "${prefix}."
    TEST_LIST ${A_NAME}_TESTS
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60)
  # Discovery flattens list-valued properties, so labels and environment are
  # set by a script that CTest reads after the discovered tests.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_properties.cmake)
  file(WRITE ${props}
    "if(${A_NAME}_TESTS)\n"
    "  set_tests_properties(\${${A_NAME}_TESTS} PROPERTIES\n"
    "    LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"TRV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRV_STAGE_DIR=${TRV_STAGE_DIR};TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

function(trv_test_gui_check name gui)
  if(gui)
    return()
  endif()
  trv_links_gui(links_gui ${ARGN})
  if(NOT links_gui)
    target_compile_definitions(${name} PRIVATE wxUSE_GUI=0)
  endif()
endfunction()

# trv_fuzz(NAME name AREA area SOURCE file CORPUS dir [LINK libs...])
# A fuzz target (LLVMFuzzerTestOneInput). Always built as a test that runs the
# seed corpus; with TRV_FUZZ on a clang build, also as a libFuzzer program
# (target trv_fuzzers builds them all), every object of it instrumented.
function(trv_fuzz)
  cmake_parse_arguments(A "" "NAME;AREA;SOURCE;CORPUS" "LINK" ${ARGN})
  add_executable(fuzz_${A_NAME}_corpus ${A_SOURCE})
  trv_common_flags(fuzz_${A_NAME}_corpus)
  target_link_libraries(fuzz_${A_NAME}_corpus PRIVATE ${A_LINK} trv_fuzz_corpus_main)
  set_target_properties(fuzz_${A_NAME}_corpus PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME fuzz_corpus.${A_NAME} COMMAND fuzz_${A_NAME}_corpus ${A_CORPUS})
  set_tests_properties(fuzz_corpus.${A_NAME} PROPERTIES LABELS "${A_AREA};fuzz")
  if(TRV_FUZZ_INSTRUMENT)
    add_executable(fuzz_${A_NAME} ${A_SOURCE})
    trv_common_flags(fuzz_${A_NAME})
    target_link_options(fuzz_${A_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${A_NAME} PRIVATE ${A_LINK})
    set_target_properties(fuzz_${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    if(NOT TARGET trv_fuzzers)
      add_custom_target(trv_fuzzers)
    endif()
    add_dependencies(trv_fuzzers fuzz_${A_NAME} fuzz_${A_NAME}_corpus)
  endif()
endfunction()

# trv_bench(NAME name SOURCES ... [LINK libs...]) — a Google Benchmark program.
function(trv_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LINK" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  trv_common_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} trv_bench_support benchmark::benchmark)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# trv_module(NAME target SOURCES ... [LINK libs...]) — a part of the main
# program that the program loads when first used (src/platform/modules.h): a
# MODULE library in the staged lib/Trelvic2/ that exports only what it marks.
function(trv_module)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LINK" ${ARGN})
  add_library(${A_NAME} MODULE ${A_SOURCES})
  trv_common_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK})
  set_target_properties(${A_NAME} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TRV_STAGE_MODULES}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT TRV_FUZZ_INSTRUMENT)
    # clang leaves the sanitizer runtime to the program that loads the module.
    target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
