# The site: qvu.js and qvu.wasm with the page, its glyphs and its licences,
# in qvu-VERSION-web/ and its zip, to be put on any static host.
set(web ${CMAKE_SOURCE_DIR}/web)
set(page_options -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -lidbfs.js -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_qvu_write_samples,_qvu_list_backups)
# What the page calls of the runtime; Asyncify only where it is built in.
set(runtime_methods FS,stringToUTF8,lengthBytesUTF8,UTF8ToString,addRunDependency,removeRunDependency)
# The wait for a key (and for a file pushed, a lock, a sleep) is a promise
# (ASYNCIFY): the page's events run while the program waits, and the frames
# from main() to the wait are unwound and rewound. Only those frames are
# instrumented (ASYNCIFY_ONLY; all of them would double the wasm): their
# list is worked out by web/suspend_frames.py from the same program linked
# once more without ASYNCIFY, names kept, so that it follows the code by
# itself. Its one assumption, that the libraries' own indirect calls never
# lead to a wait, is checked by the checked build below.
# target: the program, in folder; the options after it for both links.
function(qvu_page_program target folder)
  add_executable(${target}_unwound $<TARGET_OBJECTS:qvu_page>)
  target_link_libraries(${target}_unwound PRIVATE qvu_page)
  target_link_options(${target}_unwound PRIVATE ${page_options} -sEXPORTED_RUNTIME_METHODS=${runtime_methods} --profiling-funcs ${ARGN})
  set(unwound ${CMAKE_BINARY_DIR}/${target}_unwound)
  set_target_properties(${target}_unwound PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${unwound} OUTPUT_NAME qvu)
  set(frames ${CMAKE_BINARY_DIR}/${target}_frames.txt)
  # A checked build's runtime calls the table through dynCall_ wrappers
  # (dynCall_v's is named call).
  set(glue)
  if(-sASSERTIONS=1 IN_LIST ARGN)
    set(glue "dynCall_*" call)
  endif()
  add_custom_command(OUTPUT ${frames}
    COMMAND ${QVU_WASM_DIS} ${unwound}/qvu.wasm -o ${unwound}/qvu.wat
    COMMAND ${QVU_PYTHON} ${web}/suspend_frames.py ${unwound}/qvu.wat ${unwound}/qvu.js ${frames} ${glue}
    DEPENDS ${target}_unwound ${web}/suspend_frames.py)
  add_custom_target(${target}_frame_list DEPENDS ${frames})
  if(NOT TARGET ${target})
    add_executable(${target} $<TARGET_OBJECTS:qvu_page>)
    target_link_libraries(${target} PRIVATE qvu_page)
  endif()
  add_dependencies(${target} ${target}_frame_list)
  target_link_options(${target} PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_ONLY=@${frames}
    ${page_options} -sEXPORTED_RUNTIME_METHODS=${runtime_methods},Asyncify ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder} OUTPUT_NAME qvu
    LINK_DEPENDS ${frames})
endfunction()
find_program(QVU_WASM_DIS wasm-dis REQUIRED)
qvu_page_program(qvu ${QVU_SITE_DIR})
# The checked site, for the browser tests: the same page on a program whose
# ASYNCIFY asserts (-sASSERTIONS), so that an unwind through a frame left
# out of the list is a wasm trap ("unreachable") rather than a wrong resume.
if(BUILD_TESTING)
  qvu_page_program(qvu_checked ${QVU_CHECKED_SITE_DIR} -sASSERTIONS=1 --profiling-funcs)
endif()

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
if(BUILD_TESTING)
  add_custom_command(OUTPUT ${QVU_CHECKED_SITE_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${site_files} ${QVU_CHECKED_SITE_DIR}
    DEPENDS ${site_files})
  add_custom_target(checked_site ALL DEPENDS ${QVU_CHECKED_SITE_DIR}/index.html)
endif()
