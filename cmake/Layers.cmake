# hm_add_layer(<name> DIRS <folders...> DEPS <targets...>)
# A static library built from every .cpp in the given folders (not recursive).
# A layer whose folders hold no source yet is an interface library, so later
# layers can already name it as a dependency.
set(HM_LAYERS "" CACHE INTERNAL "")

# hm_unity_build(<targets...>): with HM_UNITY_BUILD, each target compiles its
# sources in batches of HM_UNITY_BATCH_SIZE (see the option in CMakeLists.txt).
function(hm_unity_build)
  if(HM_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HM_UNITY_BATCH_SIZE})
  endif()
endfunction()

# hm_glob_sources(<out> <base> <folders...>): the .cpp/.c files directly in
# each folder below <base>, re-globbed when files come or go.
function(hm_glob_sources out base)
  set(srcs "")
  foreach(d IN LISTS ARGN)
    file(GLOB s CONFIGURE_DEPENDS "${base}/${d}/*.cpp" "${base}/${d}/*.c")
    list(APPEND srcs ${s})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()
function(hm_add_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  hm_glob_sources(srcs "${PROJECT_SOURCE_DIR}" ${L_DIRS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    hm_unity_build(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  set(HM_LAYERS ${HM_LAYERS} ${name} CACHE INTERNAL "")
endfunction()
