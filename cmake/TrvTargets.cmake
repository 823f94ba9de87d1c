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

# Precompiled headers: one per kind of compile, built once and reused by
# every target of that kind. GCC and clang take a precompiled header only
# where it was made with the same position-independence (-fPIC for
# libraries, -fPIE for programs) and the same definitions the toolkit's
# headers read (wxUSE_GUI=0 for engine code), and clang also with the same
# symbol visibility: those make the kinds. A header per target compiled the
# toolkit's headers some forty times over.
#
# trv_pch(target gui|base [TEST]) chooses the kind once the whole tree is
# read, when the target's type and visibility are known. TEST adds
# GoogleTest to the header. With TRV_PCH_AS_INCLUDES the targets read the
# same headers without precompiling them.
function(trv_pch target kind)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL trv_pch_now ${target} ${kind} ${ARGN})")
endfunction()

function(trv_pch_now target kind)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(disabled)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  set(holder trv_pch_${kind})
  if(type STREQUAL "EXECUTABLE")
    string(APPEND holder "_exe")
  endif()
  if("TEST" IN_LIST ARGN)
    string(APPEND holder "_test")
  endif()
  if(visibility STREQUAL "hidden")
    if(NOT kind STREQUAL "gui")
      return() # a few single sources (the plug-ins' XML store): not worth a header of their own
    endif()
    string(APPEND holder "_hidden")
  endif()
  if(kind STREQUAL "gui")
    set(headers ${PROJECT_SOURCE_DIR}/cmake/pch_gui.h)
    if(NOT visibility STREQUAL "hidden") # the plug-ins do without the drawing
      list(APPEND headers ${PROJECT_SOURCE_DIR}/cmake/pch_drawing.h)
    endif()
  else()
    set(headers ${PROJECT_SOURCE_DIR}/cmake/pch_base.h)
  endif()
  if("TEST" IN_LIST ARGN)
    list(APPEND headers ${PROJECT_SOURCE_DIR}/cmake/pch_test.h)
  endif()
  if(TRV_PCH_AS_INCLUDES)
    # The same headers, read by every compile instead of precompiled: what
    # a compiler cache needs to share objects between checkouts.
    foreach(header IN LISTS headers)
      target_compile_options(${target} PRIVATE "SHELL:-include ${header}")
    endforeach()
    return()
  endif()
  if(NOT TARGET ${holder})
    # The holder compiles the header (and an empty source) with the flags
    # of its kind; it is never linked.
    set(source ${PROJECT_BINARY_DIR}/pch/${holder}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header that the targets of its kind reuse.\n")
    add_library(${holder} OBJECT ${source})
    trv_common_flags(${holder})
    if(kind STREQUAL "gui")
      target_link_libraries(${holder} PRIVATE trv::wxgui)
    else()
      target_link_libraries(${holder} PRIVATE trv::wxbase)
      target_compile_definitions(${holder} PRIVATE wxUSE_GUI=0)
    endif()
    target_link_libraries(${holder} PRIVATE Boost::boost Threads::Threads)
    if("TEST" IN_LIST ARGN)
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
    endif()
    if(type STREQUAL "EXECUTABLE")
      # Compiled as the programs' objects are (CMake gives those -fPIE).
      set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${holder} PRIVATE -fPIE)
    endif()
    if(visibility STREQUAL "hidden")
      set_target_properties(${holder} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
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
    trv_pch(${A_NAME} gui)
  else()
    # Engine code: the toolkit's window classes are out of reach on purpose.
    target_link_libraries(${A_NAME} PUBLIC trv::wxbase)
    target_compile_definitions(${A_NAME} PRIVATE wxUSE_GUI=0)
    trv_pch(${A_NAME} base)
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
  trv_pch(${A_NAME} gui)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TRV_STAGE_BIN})
endfunction()

# trv_plugin(NAME target SOURCES ... [LINK libs...]) — a cutter-driver plug-in:
# a MODULE library in the staged plug-ins folder that exports only its entry points.
function(trv_plugin)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LINK" ${ARGN})
  add_library(${A_NAME} MODULE ${A_SOURCES})
  trv_common_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} trv::wxgui)
  trv_pch(${A_NAME} gui)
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

# trv_test(AREA area [NAME name] [SOURCES ...] [LINK libs...] [GUI [GROUP_SIZE n]])
# A GoogleTest program. Without SOURCES it takes every tests/<area>/*_test.cpp.
# Each test is labelled with its area, and with "gui" when it needs a display.
# GROUP_SIZE overrides TRV_GUI_GROUP_SIZE for a window test program whose
# tests take long (each group is one process on one display).
function(trv_test)
  cmake_parse_arguments(A "GUI" "AREA;NAME;GROUP_SIZE" "SOURCES;LINK" ${ARGN})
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
  set(environment "TRV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRV_STAGE_DIR=${TRV_STAGE_DIR};TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/ubsan.supp:print_stacktrace=1")
  if(A_GUI)
    if(NOT A_GROUP_SIZE)
      set(A_GROUP_SIZE ${TRV_GUI_GROUP_SIZE})
    endif()
    trv_gui_shards(${A_NAME} "${prefix}" "${labels}" "${environment}" ${A_GROUP_SIZE})
    return()
  endif()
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
    "    ENVIRONMENT \"${environment}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# Window tests pay a process and the toolkit's start for every process, so
# the tests of a window test program run together: one CTest entry per group
# of about TRV_GUI_GROUP_SIZE tests (<prefix>.<i>of<n>, or <prefix> alone),
# written once the program is built and its tests are listed. The shared
# main (tests/support/main_gui.cpp) keeps the tests of a process apart and
# names the test that fails. Each entry asks for one virtual display
# (resource "display", handed out by test.sh; without a resource file the
# DISPLAY of the caller is used).
set(TRV_GUI_GROUP_SIZE 30 CACHE STRING "Window tests per process")
function(trv_gui_shards target prefix labels environment group_size)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake)
  string(REPLACE ";" "|" labels_arg "${labels}")
  string(REPLACE ";" "|" environment_arg "${environment}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "CTEST_FILE=${ctest_file}"
      -D "PREFIX=${prefix}"
      -D "GROUP_SIZE=${group_size}"
      -D "TIMEOUT=1200"
      -D "WORKING_DIRECTORY=${PROJECT_SOURCE_DIR}"
      -D "LABELS=${labels_arg}"
      -D "ENVIRONMENT=${environment_arg}"
      -P ${PROJECT_SOURCE_DIR}/cmake/TrvGuiShards.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

function(trv_test_gui_check name gui)
  if(NOT gui)
    trv_links_gui(gui ${ARGN})
  endif()
  if(gui)
    trv_pch_now(${name} gui TEST)
  else()
    target_compile_definitions(${name} PRIVATE wxUSE_GUI=0)
    trv_pch_now(${name} base TEST)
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
    # The harness and its seed corpus beside the program, for bench/fuzz_seeds.sh.
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz/fuzz_${A_NAME}.seeds "source ${A_SOURCE}\ncorpus ${A_CORPUS}\n")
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
  trv_pch(${A_NAME} gui)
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
