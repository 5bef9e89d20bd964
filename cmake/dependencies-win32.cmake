# The Windows build's libraries: static builds in the sysroot that scripts/setup-windows.sh fills
# (PELMORA_WIN_SYSROOT, set by the toolchain file), zlib from the mingw-w64 tree, and the system's
# own DLLs. Defines the same pelmora::* targets as the Linux part of dependencies.cmake.
if(NOT PELMORA_WIN_SYSROOT OR NOT EXISTS "${PELMORA_WIN_SYSROOT}/lib/libSDL2.a")
  message(FATAL_ERROR "The Windows libraries are missing in '${PELMORA_WIN_SYSROOT}': "
    "run scripts/setup.sh (or scripts/test-windows.sh) first.")
endif()
set(_sys "${PELMORA_WIN_SYSROOT}")
set(_mingw "/usr/x86_64-w64-mingw32")

# pelmora_static_lib(NAME FILE [DEPENDS...]): an imported static library with its link order.
function(pelmora_static_lib name file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Missing Windows library ${file}: run scripts/setup.sh")
  endif()
  add_library(${name} STATIC IMPORTED)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${_sys}/include")
  if(ARGN)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
  endif()
endfunction()

# The static zlib: libz.dll.a sits beside it and would make the exe import zlib1.dll.
add_library(pelmora_win::z STATIC IMPORTED)
set_target_properties(pelmora_win::z PROPERTIES IMPORTED_LOCATION "${_mingw}/lib/libz.a")

pelmora_static_lib(pelmora_win::sdl2 "${_sys}/lib/libSDL2.a"
  user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32 dinput8)
pelmora_static_lib(pelmora_win::turbojpeg "${_sys}/lib/libturbojpeg.a")
pelmora_static_lib(pelmora_win::jpeg "${_sys}/lib/libjpeg.a")
pelmora_static_lib(pelmora_win::png "${_sys}/lib/libpng16.a" pelmora_win::z)
pelmora_static_lib(pelmora_win::webp "${_sys}/lib/libwebp.a")
pelmora_static_lib(pelmora_win::webpdemux "${_sys}/lib/libwebpdemux.a" pelmora_win::webp)
pelmora_static_lib(pelmora_win::tiff "${_sys}/lib/libtiff.a" pelmora_win::jpeg pelmora_win::z)
pelmora_static_lib(pelmora_win::gif "${_sys}/lib/libgif.a")
pelmora_static_lib(pelmora_win::freetype "${_sys}/lib/libfreetype.a" pelmora_win::z)

add_library(pelmora::sdl2 INTERFACE IMPORTED)
target_link_libraries(pelmora::sdl2 INTERFACE pelmora_win::sdl2)
target_include_directories(pelmora::sdl2 INTERFACE "${_sys}/include/SDL2")
# The program has its own wWinMain and hands control to SDL itself.
target_compile_definitions(pelmora::sdl2 INTERFACE SDL_MAIN_HANDLED)

add_library(pelmora::opengl INTERFACE IMPORTED)
target_link_libraries(pelmora::opengl INTERFACE opengl32)

add_library(pelmora::codecs INTERFACE IMPORTED)
target_link_libraries(pelmora::codecs INTERFACE pelmora_win::turbojpeg pelmora_win::png pelmora_win::z
  pelmora_win::webpdemux pelmora_win::tiff pelmora_win::gif)
target_include_directories(pelmora::codecs INTERFACE "${_sys}/include" "${_sys}/include/libpng16")

add_library(pelmora::freetype INTERFACE IMPORTED)
target_link_libraries(pelmora::freetype INTERFACE pelmora_win::freetype)
target_include_directories(pelmora::freetype INTERFACE "${_sys}/include/freetype2")

# The system services behind the output layer's Win32 forms: common dialogs, GDI and printing,
# the shell, COM (WIC, the clipboard's formats) and the registry.
add_library(pelmora::platform_services INTERFACE IMPORTED)
target_link_libraries(pelmora::platform_services INTERFACE comdlg32 gdi32 winspool shell32 shlwapi
  ole32 oleaut32 uuid windowscodecs user32 advapi32)
# Windows paths and wide-character API names throughout.
target_compile_definitions(pelmora::platform_services INTERFACE UNICODE _UNICODE NOMINMAX)

# GoogleTest cross-built into the sysroot.
list(APPEND CMAKE_PREFIX_PATH "${_sys}")
# Test programs run through wine, in a prefix under the build tree (scripts/test-windows.sh makes
# it fresh and keeps one wineserver up; a bare ctest lets wine make it). Their tests are listed
# when ctest starts rather than right after linking.
if(PELMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" WINEARCH=win64
    WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=d" "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
