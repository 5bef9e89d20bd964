# Finds the libraries of the build and names them pelmora::* so the rest of the build does not
# care whether they come from Debian's packages (Linux) or the cross-built sysroot (Windows).
find_package(Threads REQUIRED)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/dependencies-win32.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
# SDL2 as scripts/setup.sh builds it from Debian's source, with the input-method key patch.
set(PELMORA_SDL2_PREFIX "${CMAKE_SOURCE_DIR}/third_party/sdl2-linux" CACHE PATH
  "Where scripts/setup.sh installed the Linux build's SDL2")
find_package(SDL2 CONFIG PATHS "${PELMORA_SDL2_PREFIX}" NO_DEFAULT_PATH)
if(NOT TARGET SDL2::SDL2-static)
  message(FATAL_ERROR "No SDL2 in ${PELMORA_SDL2_PREFIX}: run scripts/setup.sh first")
endif()
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr xcb xcb-shm)
find_library(GIF_LIBRARY gif REQUIRED)
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_package(OpenGL REQUIRED)

add_library(pelmora::sdl2 INTERFACE IMPORTED)
target_link_libraries(pelmora::sdl2 INTERFACE SDL2::SDL2-static)
add_library(pelmora::opengl INTERFACE IMPORTED)
target_link_libraries(pelmora::opengl INTERFACE OpenGL::GL ${CMAKE_DL_LIBS})
add_library(pelmora::codecs INTERFACE IMPORTED)
target_link_libraries(pelmora::codecs INTERFACE PkgConfig::TURBOJPEG PkgConfig::LIBPNG PkgConfig::ZLIB PkgConfig::LIBWEBP
  PkgConfig::LIBTIFF ${GIF_LIBRARY})
target_include_directories(pelmora::codecs INTERFACE ${GIF_INCLUDE_DIR})
add_library(pelmora::freetype INTERFACE IMPORTED)
target_link_libraries(pelmora::freetype INTERFACE PkgConfig::FREETYPE)
# The desktop's own services behind the output layer's Linux forms.
add_library(pelmora::platform_services INTERFACE IMPORTED)
target_link_libraries(pelmora::platform_services INTERFACE PkgConfig::GTK3 PkgConfig::X11 ${CMAKE_DL_LIBS})
