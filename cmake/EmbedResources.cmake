# Carries the stored binary files (resources/binary/NNN.bin) inside the program: each becomes a byte
# array in a generated source, found by its number at run time.
function(vintrel_embed_resources target folder)
  file(GLOB files CONFIGURE_DEPENDS ${folder}/*.bin)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/StoredResourceData.cpp)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${generated} -DFILES="${files}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResourcesScript.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/EmbedResourcesScript.cmake
    COMMENT "Embedding stored resources")
  target_sources(${target} PRIVATE ${generated})
endfunction()
