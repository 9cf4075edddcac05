# hm_add_layer(<name> DIRS <folders...> DEPS <targets...>)
# A static library built from every .cpp in the given folders (not recursive).
# A layer whose folders hold no source yet is an interface library, so later
# layers can already name it as a dependency.
set(HM_LAYERS "" CACHE INTERNAL "")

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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  set(HM_LAYERS ${HM_LAYERS} ${name} CACHE INTERNAL "")
endfunction()
