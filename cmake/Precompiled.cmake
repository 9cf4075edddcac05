# Precompiled headers: most of a source file's compile time goes into parsing
# the standard library and toolkit headers it includes, so each library and
# program parses them once. HM_PCH=OFF builds without them (each source must
# still include what it uses; a build with it off shows where one does not).
option(HM_PCH "Precompile the standard, toolkit and test-framework headers" OFF)

set(HM_PCH_STD
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <string> <thread> <vector>)
# Toolkit headers that pull in no OpenGL (GLEW must come before gl.h).
set(HM_PCH_WX
  <wx/string.h> <wx/event.h> <wx/window.h> <wx/frame.h> <wx/app.h> <wx/image.h>
  <wx/bitmap.h> <wx/colour.h> <wx/font.h> <wx/dcmemory.h> <wx/dialog.h> <wx/sizer.h>
  <wx/button.h> <wx/stattext.h>)

# hm_precompile(<target> [WX] [GTEST] [BENCH])
function(hm_precompile target)
  if(NOT HM_PCH)
    return()
  endif()
  cmake_parse_arguments(P "WX;GTEST;BENCH" "" "" ${ARGN})
  set(headers ${HM_PCH_STD})
  if(P_WX)
    list(APPEND headers ${HM_PCH_WX})
  endif()
  if(P_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(P_BENCH)
    list(APPEND headers <benchmark/benchmark.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
