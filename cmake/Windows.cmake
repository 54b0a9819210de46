enable_language(RC)

add_compile_options(-ffunction-sections -fdata-sections)
# The program throws nothing and catches nothing: no unwind tables or type
# information of its own. All of it runs on the one GUI thread: no locks
# around static locals.
set(lean -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

set(static_runtime -static -static-libgcc -static-libstdc++)
set(hardening -Wl,--dynamicbase -Wl,--nxcompat -Wl,--gc-sections -Wl,--no-insert-timestamp -s)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  list(APPEND hardening -Wl,--high-entropy-va)
endif()

add_library(quenvar_core STATIC ${QUENVAR_CORE_SOURCES})
target_compile_options(quenvar_core PRIVATE ${lean})

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/quenvar.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${CMAKE_BINARY_DIR}/generated/quenvar.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.py
  COMMENT "Drawing the program icon")
set_source_files_properties(resources/quenvar.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/quenvar.ico;${CMAKE_SOURCE_DIR}/resources/quenvar.manifest")

add_executable(quenvar WIN32 ${QUENVAR_WIN_SOURCES} resources/quenvar.rc)
target_compile_options(quenvar PRIVATE ${lean})
target_include_directories(quenvar PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/resources)
target_link_options(quenvar PRIVATE -municode ${static_runtime} ${hardening})
target_link_libraries(quenvar PRIVATE quenvar_core z shell32 user32 gdi32)
include(cmake/Skin.cmake)

# End-to-end test tools, run inside the same Wine prefix as the program.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/probe/probe.cpp)
  add_executable(probe tests/e2e/probe/probe.cpp)
  target_link_options(probe PRIVATE -municode ${static_runtime})
  add_executable(tor WIN32 tests/e2e/fake_tor/tor.cpp)
  target_link_options(tor PRIVATE -municode ${static_runtime})
  # A console client, and one whose DLL is left out.
  add_executable(tor_console tests/e2e/fake_tor/console.cpp)
  target_link_options(tor_console PRIVATE -municode ${static_runtime})
  add_library(tordep SHARED tests/e2e/fake_tor/tordep.cpp)
  set_target_properties(tordep PROPERTIES PREFIX "")
  target_link_options(tordep PRIVATE ${static_runtime})
  add_executable(tor_needs_dll WIN32 tests/e2e/fake_tor/needs_dll.cpp)
  target_link_options(tor_needs_dll PRIVATE -municode ${static_runtime})
  target_link_libraries(tor_needs_dll PRIVATE tordep)
  foreach(double tor tor_console tor_needs_dll)
    target_link_libraries(${double} PRIVATE ws2_32 shell32 bcrypt)
  endforeach()
endif()
