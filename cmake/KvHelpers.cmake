# kv_add_library(<target> [DEPS <libs>...])
# Builds every .cpp/.h of the calling folder (recursively) into one static library.
function(kv_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # A module folder whose first sources have not arrived yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kv_add_tests(<module> [DEPS <libs>...] [LABELS <labels>...] [FIXTURES <fixtures>...])
# One QtTest executable per tests/<module>/tst_*.cpp; sources under tests/<module>/support/
# are shared by the module's tests. Tests run offscreen from the build's bin folder.
function(kv_add_tests module)
  cmake_parse_arguments(ARG "" "" "DEPS;FIXTURES" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/tests/${module})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp ${dir}/support/*.h)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src} ${support})
    target_include_directories(${name} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Test)
    target_compile_definitions(${name} PRIVATE
        KV_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
        KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${module}.${name} COMMAND ${name})
    set_tests_properties(${module}.${name} PROPERTIES
        LABELS ${module}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    if(ARG_FIXTURES)
      set_tests_properties(${module}.${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
  endforeach()
endfunction()
