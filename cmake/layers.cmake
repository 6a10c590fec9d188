# One library per layer (sites -> savegame and shell -> widgets -> screen
# -> text -> system; the command line beside the screens: cli -> savegame
# -> text -> system), each compiled with only its own headers and those of
# the layers it may use on its include path, so that an include against the
# arrows finds no file.
#
#   qvu_layer(<target> <layer> [<lower layer>...])
#
# called in a layer's own folder, links that folder's headers (not those of
# its subfolders) into layers/.headers/<layer> in the build tree, and gives
# <target> the include folder layers/<layer>, which holds one link per layer
# named: "<layer>/x.h" and "<lower layer>/y.h" are found, nothing else is.
# The layers named must be defined before. A new layer is one line, e.g.
#   qvu_layer(qvu_cli cli savegame text system)
# The folder is the target's own (PRIVATE): a layer's users see its headers
# through their own folders, so using a layer does not widen what one sees.
# Another library that sees what a layer sees takes its folder, as the
# terminal backend does: target_include_directories(<t> PRIVATE ${QVU_LAYERS_DIR}/<layer>)
set(QVU_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)
set_property(GLOBAL PROPERTY QVU_LAYERS "")
function(qvu_layer target layer)
  # A folder added after include_directories(src) below would see it all.
  get_property(inherited DIRECTORY PROPERTY INCLUDE_DIRECTORIES)
  if(inherited)
    message(FATAL_ERROR "qvu_layer(${target} ${layer}): ${CMAKE_CURRENT_SOURCE_DIR} "
      "inherits include directories (${inherited}); add it above include_directories(src)")
  endif()
  set(headers ${QVU_LAYERS_DIR}/.headers/${layer})
  file(REMOVE_RECURSE ${headers})
  file(MAKE_DIRECTORY ${headers})
  file(GLOB own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS own)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${headers}/${name} SYMBOLIC)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QVU_LAYERS ${layer})

  get_property(defined GLOBAL PROPERTY QVU_LAYERS)
  set(folder ${QVU_LAYERS_DIR}/${layer})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  foreach(seen IN ITEMS ${layer} ${ARGN})
    if(NOT seen IN_LIST defined)
      message(FATAL_ERROR "qvu_layer(${target} ${layer}): layer ${seen} is not defined before it")
    endif()
    file(CREATE_LINK ../.headers/${seen} ${folder}/${seen} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
