# Imported targets for the system libraries. wxWidgets comes through wx-config
# because CMake 3.25's FindwxWidgets defines no targets.
find_program(WX_CONFIG wx-config REQUIRED)

function(hm_wx_target name components)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${components}
                  OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${components}
                  OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(_defs "")
  set(_incs "")
  set(_opts "")
  foreach(f IN LISTS _cflags)
    if(f MATCHES "^-D(.*)")
      list(APPEND _defs "${CMAKE_MATCH_1}")
    elseif(f MATCHES "^-I(.*)")
      list(APPEND _incs "${CMAKE_MATCH_1}")
    else()
      list(APPEND _opts "${f}")
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "${_defs}"
    INTERFACE_INCLUDE_DIRECTORIES "${_incs}"
    INTERFACE_COMPILE_OPTIONS "${_opts}"
    INTERFACE_LINK_LIBRARIES "${_libs}")
endfunction()

# Toolkit with its GUI part: the common layer's colour helpers need wxColour.
hm_wx_target(hm::wx "core,base")
hm_wx_target(hm::wxgl "gl,core,base")

pkg_check_modules(HM_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(HM_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(HM_RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(HM_PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(HM_SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(HM_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(HM_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(HM_TAGLIB REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(HM_HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
pkg_check_modules(HM_CAIRO REQUIRED IMPORTED_TARGET cairo)
# Skin text and the drawing canvas: Pango over cairo, faces found by fontconfig.
pkg_check_modules(HM_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo fontconfig)
pkg_check_modules(HM_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HM_FTGL REQUIRED IMPORTED_TARGET ftgl fontconfig)
pkg_check_modules(HM_GLEW REQUIRED IMPORTED_TARGET glew)
# The video output draws through GLX on its own X connection.
pkg_check_modules(HM_GLX REQUIRED IMPORTED_TARGET gl glu x11)
pkg_check_modules(HM_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(HM_MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
