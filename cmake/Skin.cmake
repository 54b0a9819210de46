# The skin, drawn and packed at build time into generated/skin.bin.  Both
# builds include this after their targets exist: the Windows program embeds
# the file as the SKIN resource, the native tests load it.
set(QUENVAR_SKIN_BIN ${CMAKE_BINARY_DIR}/generated/skin.bin)
add_custom_command(
  OUTPUT ${QUENVAR_SKIN_BIN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_skin.py ${QUENVAR_SKIN_BIN}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_skin.py ${CMAKE_SOURCE_DIR}/tools/skin_art.py
  COMMENT "Drawing the skin")
add_custom_target(quenvar_skin DEPENDS ${QUENVAR_SKIN_BIN})

if(WIN32)
  set_property(SOURCE resources/quenvar.rc APPEND PROPERTY OBJECT_DEPENDS ${QUENVAR_SKIN_BIN})
  add_dependencies(quenvar quenvar_skin)
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(quenvar_core PUBLIC ZLIB::ZLIB)
  target_compile_definitions(quenvar_tests PRIVATE QUENVAR_TEST_SKIN="${QUENVAR_SKIN_BIN}")
  add_dependencies(quenvar_tests quenvar_skin)
endif()
