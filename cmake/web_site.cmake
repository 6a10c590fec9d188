# The site: qvu.js and qvu.wasm with the page, its glyphs and its licences,
# in qvu-VERSION-web/ and its zip, to be put on any static host.
# The wait for a key is a promise (ASYNCIFY): the page's events run while
# the program waits. Its stack keeps every frame from main() to the wait.
target_link_options(qvu PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -lidbfs.js -sENVIRONMENT=web -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_qvu_write_samples,_qvu_list_backups
  -sEXPORTED_RUNTIME_METHODS=FS,Asyncify,stringToUTF8,lengthBytesUTF8,UTF8ToString,addRunDependency,removeRunDependency)
set_target_properties(qvu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QVU_SITE_DIR})

set(web ${CMAKE_SOURCE_DIR}/web)
add_custom_command(OUTPUT ${QVU_SITE_DIR}/glyphs.bin
  COMMAND ${QVU_PYTHON} ${web}/make_glyphs.py ${QVU_GLYPH_FONT} ${QVU_SITE_DIR}/glyphs.bin
  DEPENDS ${web}/make_glyphs.py ${QVU_GLYPH_FONT})
set(site_files ${QVU_SITE_DIR}/glyphs.bin)
foreach(page index.html page.js screen_canvas.js licence.html)
  add_custom_command(OUTPUT ${QVU_SITE_DIR}/${page}
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/${page} ${QVU_SITE_DIR}/${page} DEPENDS ${web}/${page})
  list(APPEND site_files ${QVU_SITE_DIR}/${page})
endforeach()
add_custom_command(OUTPUT ${QVU_SITE_DIR}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${QVU_SITE_DIR}/LICENSE.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
list(APPEND site_files ${QVU_SITE_DIR}/LICENSE.txt)

set(QVU_SITE_ZIP ${CMAKE_BINARY_DIR}/${QVU_SITE_NAME}.zip)
add_custom_command(OUTPUT ${QVU_SITE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QVU_SITE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QVU_SITE_ZIP} --format=zip ${QVU_SITE_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS qvu ${site_files})
add_custom_target(web_site ALL DEPENDS ${QVU_SITE_ZIP})
