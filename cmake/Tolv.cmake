# Build helpers shared by every folder.

set(TOLV_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(TOLV_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/tolv_empty.cpp)
if(NOT EXISTS ${TOLV_EMPTY_SOURCE})
  file(WRITE ${TOLV_EMPTY_SOURCE} "// placeholder for a library whose folder has no sources yet\n")
endif()

# tolv_static_library(target folder): one static library from every .cpp
# below the folder, except main.cpp files (programs) and files under a
# folder that has its own CMakeLists.txt (those build themselves).
function(tolv_static_library target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  file(GLOB_RECURSE owned CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  foreach(cm ${owned})
    get_filename_component(sub ${cm} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${sub}/")
  endforeach()
  add_library(${target} STATIC ${srcs} ${TOLV_EMPTY_SOURCE})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
endfunction()

# tolv_add_subdirectories(folder): add every folder below it (two levels
# deep at most) that has its own CMakeLists.txt.
function(tolv_add_subdirectories dir)
  file(GLOB lists CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt
       ${CMAKE_SOURCE_DIR}/${dir}/*/*/CMakeLists.txt)
  list(SORT lists)
  foreach(cm ${lists})
    get_filename_component(sub ${cm} DIRECTORY)
    add_subdirectory(${sub})
  endforeach()
endfunction()

# tolv_add_plugin(target FILE name.ext SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# A plug-in library: built from its own folder and include/ (plus the
# helper libraries it names), C exports only, unloadable.
function(tolv_add_plugin target)
  cmake_parse_arguments(P "" "FILE;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES})
  get_filename_component(base ${P_FILE} NAME_WE)
  get_filename_component(ext ${P_FILE} LAST_EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(P_OUTPUT_DIR)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  # A plug-in may call virtual operations of host records; the vptr check
  # would need the host's type information, which a plug-in cannot link.
  # No fuzzer loads a plug-in library.
  tolv_sanitize_without(${target} vptr fuzzer-no-link)
  target_link_libraries(${target} PRIVATE tolv_include ${P_LIBS})
  # The header-only helpers of base/ (base/TextCopy.h, ...), for a plug-in
  # that links no helper library.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # The shipped plug-ins (not the tests' own) belong to what the player
  # needs: the target player_run, which ./run.sh builds; each is recorded
  # in the group of its kind, which the tests, the symbol checks and the
  # benchmarks take (tolv_plugins).
  tolv_plugin_kind(kind)
  if(kind)
    tolv_join_group(player_run ${target})
    set_property(GLOBAL APPEND PROPERTY TOLV_PLUGINS_${kind} ${target})
  endif()
endfunction()

# tolv_plugin_kind(var): the kind of the shipped plug-in whose folder is
# being read (demo, loader, effect or synth), empty outside plugins/. A
# folder of plugins/ that names no kind is a mistake: its libraries would
# escape the checks of their kind.
function(tolv_plugin_kind var)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/plugins ${CMAKE_CURRENT_SOURCE_DIR})
  set(kind "")
  if(rel MATCHES "^demos/")
    set(kind demo)
  elseif(rel MATCHES "^loaders/" OR rel STREQUAL "apudeck")
    set(kind loader)
  elseif(rel MATCHES "^effects/")
    set(kind effect)
  elseif(rel MATCHES "^synths/")
    set(kind synth)
  elseif(NOT rel MATCHES "^\\.\\.")
    message(FATAL_ERROR "plugins/${rel}: a plug-in folder of no known kind (demos, loaders, effects, synths)")
  endif()
  set(${var} ${kind} PARENT_SCOPE)
endfunction()

# tolv_plugins(var kind...): the shipped plug-in targets of those kinds, in
# the order they were added.
function(tolv_plugins var)
  set(out "")
  foreach(kind ${ARGN})
    get_property(targets GLOBAL PROPERTY TOLV_PLUGINS_${kind})
    list(APPEND out ${targets})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# tolv_symbol_checked(targets...): the plug-ins a symbol check covers; at
# the end of the configuration tolv_check_plugins_covered fails on a
# shipped library that no check covers.
function(tolv_symbol_checked)
  set_property(GLOBAL APPEND PROPERTY TOLV_SYMBOL_CHECKED ${ARGN})
endfunction()

# Every shared library built below plugins/ (through tolv_add_plugin or
# not) is a plug-in of a kind and is covered by a symbol check. Only the
# builds that declare the checks (not the sanitizer builds, whose plug-ins
# need the program's runtime) hold them to it.
function(tolv_check_plugins_covered)
  if(TOLV_RUNTIME_IN_PROGRAM)
    return()
  endif()
  get_property(checked GLOBAL PROPERTY TOLV_SYMBOL_CHECKED)
  tolv_plugins(recorded demo loader effect synth)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(missing "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/plugins/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND (NOT t IN_LIST recorded OR NOT t IN_LIST checked))
        list(APPEND missing ${t})
      endif()
    endforeach()
  endwhile()
  if(missing)
    message(FATAL_ERROR "plug-ins outside the symbol checks (add them with tolv_add_plugin): ${missing}")
  endif()
endfunction()

# clang links its sanitizers' runtime into the program alone: every
# instrumented library then needs symbols that only the program defines
# (and exports the type information of function types for its checks), so
# the checks of what a library needs and exports are made by the optimised
# build only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "fsanitize=")
  set(TOLV_RUNTIME_IN_PROGRAM ON)
else()
  set(TOLV_RUNTIME_IN_PROGRAM OFF)
endif()

# tolv_self_contained(target): the library links with no undefined symbol:
# the link is the check that it needs nothing of the program.
function(tolv_self_contained target)
  if(NOT TOLV_RUNTIME_IN_PROGRAM)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  tolv_join_group(flag_checks ${target})
endfunction()

# tolv_host_exports(target): a host program (the player, the test programs)
# exports exactly the C functions that demo plug-ins call on it directly
# (GetKeyState, GetTickCount; include/HostExports.h), pulled in from the
# platform library even where the program itself never calls them.
function(tolv_host_exports target)
  target_link_options(${target} PRIVATE
    -Wl,--dynamic-list=${TOLV_SOURCE_DIR}/cmake/host-exports.list
    -Wl,--undefined=GetKeyState -Wl,--undefined=GetTickCount)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TOLV_SOURCE_DIR}/cmake/host-exports.list)
endfunction()

# tolv_join_group(group targets...): the custom target group (made on first
# use) builds the targets; a build that runs only one label of tests builds
# only its group.
function(tolv_join_group group)
  if(NOT TARGET ${group})
    add_custom_target(${group})
  endif()
  if(ARGN)
    add_dependencies(${group} ${ARGN})
  endif()
endfunction()

# tolv_flag_check(test [DEPENDS targets...]): a test whose result depends on
# the build's flags (symbols the sanitizers add or hide, the static runtime
# of the optimised tools) carries the label "flags", which the optimised
# build runs too; the target flag_checks builds what it needs.
function(tolv_flag_check test)
  cmake_parse_arguments(F "" "" "DEPENDS" ${ARGN})
  set_tests_properties(${test} PROPERTIES LABELS flags)
  tolv_join_group(flag_checks ${F_DEPENDS})
endfunction()

# tolv_compile_check(NAME SOURCE [DEFINE macro] [FAILS_WITH regex]): a test
# that the compiler, syntax only, accepts SOURCE with the include folders a
# plug-in has (include/ and the source root, for base/'s header-only
# helpers), macro defined when given; with FAILS_WITH it passes when the
# compiler's output matches the regex instead (the source must not compile).
function(tolv_compile_check name source)
  cmake_parse_arguments(C "" "DEFINE;FAILS_WITH" "" ${ARGN})
  set(command ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
      -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/include)
  if(C_DEFINE)
    list(APPEND command -D${C_DEFINE})
  endif()
  add_test(NAME ${name} COMMAND ${command} ${source})
  if(C_FAILS_WITH)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${C_FAILS_WITH}")
  endif()
endfunction()

# tolv_sanitize_without(target checks...): the target is compiled without
# those of the build's sanitizer checks that the build turns on (vptr is
# one of undefined's).
function(tolv_sanitize_without target)
  foreach(check ${ARGN})
    set(group ${check})
    if(check STREQUAL "vptr")
      set(group undefined)
    endif()
    if(CMAKE_CXX_FLAGS MATCHES "fsanitize=[^ ]*${group}")
      target_compile_options(${target} PRIVATE -fno-sanitize=${check})
    endif()
  endforeach()
endfunction()

# tolv_test_code(target): the sanitizer builds compile the test code itself
# unoptimised, without the undefined-behaviour checks and without the
# fuzzers' coverage: it is most of what they compile and little of what the
# tests run, and the code under test keeps its flags (both sanitizers).
# -O0 halves the test code's compile time, the checks took a quarter of the
# rest; AddressSanitizer stays on.
#
# GCC 12 inlines libstdc++'s string and vector copies into the test code
# (strings joined with +, bytes inserted into a vector) and then warns of
# bounds it cannot follow through them: every array-bounds,
# stringop-overflow and stringop-overread warning of the optimised build's
# test code is one of those. The code under test keeps the three warnings.
function(tolv_test_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  tolv_sanitize_without(${target} undefined fuzzer-no-link)
endfunction()

# tolv_discover_tests(exe prefix [THREADS] [FLAGS] [DEPENDS targets...] [ENVIRONMENT vars...]):
# the CTest cases of a GoogleTest program, named prefix.Suite.Case. With
# THREADS the program tests threads: its cases carry the label "threads"
# (the tsan build runs those), and the program joins the target
# thread_tests with the targets it needs at run time. With FLAGS the cases
# carry the label "flags" as well and the program joins flag_checks
# (tolv_flag_check).
function(tolv_discover_tests exe prefix)
  cmake_parse_arguments(D "THREADS;FLAGS" "" "DEPENDS;ENVIRONMENT" ${ARGN})
  set(props "")
  if(D_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${D_ENVIRONMENT}")
  endif()
  set(labels "")
  if(D_THREADS)
    list(APPEND labels threads)
    tolv_join_group(thread_tests ${exe} ${D_DEPENDS})
  endif()
  if(D_FLAGS)
    list(APPEND labels flags)
    tolv_join_group(flag_checks ${exe} ${D_DEPENDS})
  endif()
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(props)
    set(props PROPERTIES ${props})
  endif()
  tolv_test_code(${exe})
  # Every test file includes GoogleTest, whose headers take most of the
  # file's compile time: they are parsed once (tests/CMakeLists.txt).
  target_precompile_headers(${exe} REUSE_FROM tolv_test_pch)
  gtest_discover_tests(${exe} DISCOVERY_MODE POST_BUILD
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests TEST_PREFIX "${prefix}." ${props})
endfunction()

# tolv_test_programs(prefix SOURCES files... [FLAGS names...] [OUT var]):
# test sources split into the programs they go into, one program per kind:
# the tests of threads (file names with "thread"; the tsan build makes only
# these), the flag checks (the files named in FLAGS, without extension; the
# optimised build makes these) and all the others. Sets var to the list of
# kinds made, and for each kind K the variables K_exe (the program:
# prefix_tests, prefix_thread_tests, prefix_flag_tests), K_sources and
# K_options (THREADS / FLAGS for tolv_discover_tests). Linking one program
# per folder instead of one per file is what keeps the sanitizer builds
# short: every test program links the whole player.
function(tolv_test_programs prefix)
  cmake_parse_arguments(G "" "OUT" "SOURCES;FLAGS" ${ARGN})
  set(kinds "")
  foreach(src ${G_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    set(kind tests)
    set(options "")
    if(name IN_LIST G_FLAGS)
      set(kind flag_tests)
      list(APPEND options FLAGS)
    endif()
    if(name MATCHES "thread")
      set(kind thread_${kind})
      list(APPEND options THREADS)
    endif()
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(${kind}_exe ${prefix}_${kind} PARENT_SCOPE)
      set(${kind}_options ${options} PARENT_SCOPE)
      set(${kind}_sources "")
    endif()
    list(APPEND ${kind}_sources ${src})
    set(${kind}_sources ${${kind}_sources} PARENT_SCOPE)
  endforeach()
  set(${G_OUT} ${kinds} PARENT_SCOPE)
endfunction()

# tolv_add_tests(folder): the test_*.cpp files directly in the folder become
# GoogleTest programs (tolv_test_programs: one for its tests of threads, one
# for its flag checks, named in FLAGS without extension, one for the rest),
# linked with the whole program and the test support library; EXTRA_LIBS
# are added to each, ENVIRONMENT is set for their cases. The cases are named
# after the folder (tests/a/b: a_b.Suite.Case).
function(tolv_add_tests dir)
  cmake_parse_arguments(T "" "" "EXTRA_LIBS;DEPENDS;ENVIRONMENT;FLAGS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" prefix "${rel}")
  tolv_test_programs(${prefix} SOURCES ${tests} FLAGS ${T_FLAGS} OUT kinds)
  foreach(kind ${kinds})
    set(exe ${${kind}_exe})
    add_executable(${exe} ${${kind}_sources})
    target_link_libraries(${exe} PRIVATE tolv_testsupport tolv_core GTest::gtest GTest::gmock GTest::gtest_main ${T_EXTRA_LIBS})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    tolv_host_exports(${exe})
    if(T_DEPENDS)
      add_dependencies(${exe} ${T_DEPENDS})
    endif()
    tolv_discover_tests(${exe} ${prefix} ${${kind}_options} DEPENDS ${T_DEPENDS} ENVIRONMENT ${T_ENVIRONMENT})
  endforeach()
endfunction()

# tolv_plugin_library(target SOURCES ... [LIBS ...]): a static helper library
# that plug-ins link: position independent, symbols hidden (each plug-in
# keeps its own copy), and without the sanitizer's vptr check, which would
# leave the program's type information as an undefined symbol.
function(tolv_plugin_library target)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${P_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # A unique symbol from a helper (a function-local static of an inline
  # function) would keep every plug-in that links it loaded for good.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  tolv_sanitize_without(${target} vptr)
  target_link_libraries(${target} PUBLIC tolv_include ${P_LIBS})
endfunction()

# tolv_production_targets(var): what a user runs, the target player_run
# (the programs, the shipped plug-ins and what they are built with), and
# every library of the project they link, walked through the link
# libraries and added dependencies. var receives the programs and the
# static, shared and module libraries among them.
function(tolv_production_targets var)
  set(queue player_run)
  set(seen "")
  set(found "")
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(properties INTERFACE_LINK_LIBRARIES)
    else()
      set(properties LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
    endif()
    foreach(p ${properties})
      get_target_property(next ${t} ${p})
      if(next)
        list(APPEND queue ${next})
      endif()
    endforeach()
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND found ${t})
    endif()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
