enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
include(ExternalProject)

# The logic reads outside bytes (the skin) and does its own bounds work: the
# native tests always run under the address and undefined-behaviour sanitizers.
set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${sanitizers})
add_link_options(${sanitizers})

add_library(quenvar_core STATIC ${QUENVAR_CORE_SOURCES})

file(GLOB_RECURSE native_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*_test.cpp)
add_executable(quenvar_tests ${native_tests})
target_link_libraries(quenvar_tests PRIVATE quenvar_core GTest::gtest_main)
gtest_discover_tests(quenvar_tests DISCOVERY_TIMEOUT 30)
# What the end-to-end suites know of the program matches the program.
add_test(NAME shared.constants_match
  COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/tests/shared/constants_match.py)
include(cmake/Skin.cmake)

# The Windows programs, cross-built for both architectures: i686 is the
# release; x86_64 is what end-to-end tests run where the kernel cannot run
# 32-bit code.
foreach(arch i686 x86_64)
  ExternalProject_Add(win_${arch}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/win-${arch}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-${arch}.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endforeach()

# Lays out a release folder: the program, the two registry scripts, the readme.
function(quenvar_layout target arch folder)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/win-${arch}/quenvar.exe
            ${CMAKE_SOURCE_DIR}/resources/in.reg ${CMAKE_SOURCE_DIR}/resources/out.reg
            ${CMAKE_SOURCE_DIR}/resources/README.txt ${folder}
    DEPENDS win_${arch}
    VERBATIM)
endfunction()
quenvar_layout(dist i686 ${CMAKE_SOURCE_DIR}/dist/quenvar)
# The release archive; fixed times keep it the same from build to build.
add_custom_command(TARGET dist POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E tar cf quenvar-${PROJECT_VERSION}.zip --format=zip "--mtime=2000-01-01 00:00:00 UTC"
          quenvar/quenvar.exe quenvar/in.reg quenvar/out.reg quenvar/README.txt
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/dist
  VERBATIM)
quenvar_layout(e2e_app x86_64 ${CMAKE_BINARY_DIR}/e2e-app-x86_64/quenvar)

# How the release exe (i686) runs end to end:
#   native    under Wine's own 32-bit loader: the e2e.* suites are the release's
#   emulated  every 32-bit program under qemu-user (harness.py --i386): e2e.*
#             run the x86_64 build under wine64, e2e32.* a selection on the release
#   none      not at all: e2e.* run the x86_64 build
#   auto      native where the kernel runs 32-bit code, else emulated
set(QUENVAR_RELEASE_E2E auto CACHE STRING "How the release exe runs end to end: auto, native, emulated or none")
set_property(CACHE QUENVAR_RELEASE_E2E PROPERTY STRINGS auto native emulated none)
execute_process(COMMAND /usr/lib/wine/wine --version RESULT_VARIABLE wine32_result OUTPUT_QUIET ERROR_QUIET)
set(release_e2e ${QUENVAR_RELEASE_E2E})
if(release_e2e STREQUAL "auto")
  if(wine32_result EQUAL 0)
    set(release_e2e native)
  else()
    set(release_e2e emulated)
  endif()
elseif(release_e2e STREQUAL "native" AND NOT wine32_result EQUAL 0)
  message(FATAL_ERROR "QUENVAR_RELEASE_E2E=native, but this kernel runs no 32-bit code "
                      "(/usr/lib/wine/wine fails); take auto or emulated")
elseif(NOT release_e2e MATCHES "^(native|emulated|none)$")
  message(FATAL_ERROR "QUENVAR_RELEASE_E2E is auto, native, emulated or none, not ${release_e2e}")
endif()

if(release_e2e STREQUAL "native")
  set(QUENVAR_E2E_APP_DIR ${CMAKE_SOURCE_DIR}/dist/quenvar)
  set(QUENVAR_E2E_TOOLS_DIR ${CMAKE_BINARY_DIR}/win-i686)
  set(QUENVAR_E2E_WINE /usr/lib/wine/wine)
  set(e2e_path "native: e2e.* run the release exe (i686) under Wine's own 32-bit loader")
else()
  set(QUENVAR_E2E_APP_DIR ${CMAKE_BINARY_DIR}/e2e-app-x86_64/quenvar)
  set(QUENVAR_E2E_TOOLS_DIR ${CMAKE_BINARY_DIR}/win-x86_64)
  set(QUENVAR_E2E_WINE /usr/lib/wine/wine64)
  set(e2e_path "none: e2e.* run the x86_64 build under wine64; the release exe is not run end to end")
endif()
if(release_e2e STREQUAL "emulated")
  # The release folder itself, every 32-bit program under qemu-user, with
  # the host's own probe and stand-in clients run natively beside it.
  set(QUENVAR_E2E32_APP_DIR ${CMAKE_SOURCE_DIR}/dist/quenvar)
  set(QUENVAR_E2E32_TOOLS_DIR ${CMAKE_BINARY_DIR}/win-i686)
  set(QUENVAR_E2E32_NATIVE_TOOLS_DIR ${CMAKE_BINARY_DIR}/win-x86_64)
  set(QUENVAR_E2E32_WORK ${CMAKE_BINARY_DIR}/e2e32)
  string(CONCAT e2e_path "emulated: e2e.* run the x86_64 build under wine64; e2e32.* run the release "
         "exe (i686) under qemu-user, beside natively run Wine services, probe and 64-bit stand-in clients")
endif()
if(wine32_result EQUAL 0)
  string(APPEND e2e_path " (this kernel runs 32-bit code)")
else()
  string(APPEND e2e_path " (this kernel runs no 32-bit code)")
endif()
message(STATUS "release end to end: ${e2e_path}")
file(WRITE ${CMAKE_BINARY_DIR}/release-e2e.txt "release end to end: ${e2e_path}\n")
set(QUENVAR_E2E_WORK ${CMAKE_BINARY_DIR}/e2e)

# Tor for Windows and the bundle's transport program, built once a machine
# from Debian's sources, of the architecture of the clients the suites run:
# i686 beside the release run by Wine's own 32-bit loader, x86_64 under wine64
# beside the x86_64 build and beside the emulated release (qemu cannot run
# Tor's threads), as a 64-bit Tor beside a 32-bit program on a 64-bit Windows.
if(release_e2e STREQUAL "native")
  set(tor_windows_arch i686)
else()
  set(tor_windows_arch x86_64)
endif()
set(QUENVAR_E2E_TOR_WINDOWS ${CMAKE_BINARY_DIR}/tor-windows-${tor_windows_arch})
add_custom_target(tor_windows ALL
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/build-tor-windows.sh ${tor_windows_arch} ${QUENVAR_E2E_TOR_WINDOWS}
  USES_TERMINAL
  VERBATIM)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/CMakeLists.txt)
  add_subdirectory(tests/e2e)
endif()

# The release exe: hardened header, and the same bytes from every build.

# A real browser given the shipped in.reg's proxy setting.
add_test(NAME browser.chromium_socks
  COMMAND ${Python3_EXECUTABLE} -B ${CMAKE_SOURCE_DIR}/tests/browser/chromium_socks_test.py
          ${CMAKE_SOURCE_DIR}/resources/in.reg)
set_tests_properties(browser.chromium_socks PROPERTIES TIMEOUT 240 LABELS browser)
add_test(NAME release.pe_header
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/release/check_pe.py
          ${CMAKE_BINARY_DIR}/win-i686/quenvar.exe ${CMAKE_BINARY_DIR}/win-x86_64/quenvar.exe)
add_test(NAME release.reproducible
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/reproducible.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/win-i686/quenvar.exe i686)
set_tests_properties(release.reproducible PROPERTIES TIMEOUT 600)
