# res.pkg and drivers.pkg: zip files packed from resources/ into the staged
# resources folder whenever one of their files changes.
function(trv_pack_zip target srcdir out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${srcdir} ${srcdir}/*)
  list(SORT files)
  if(NOT files)
    message(STATUS "${srcdir} is empty: ${out} is not packed")
    return()
  endif()
  set(abs)
  foreach(f IN LISTS files)
    list(APPEND abs ${srcdir}/${f})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${out}.tmp
    COMMAND ${CMAKE_COMMAND} -E tar cf ${out}.tmp --format=zip -- ${files}
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp ${out}
    WORKING_DIRECTORY ${srcdir}
    DEPENDS ${abs}
    COMMENT "Packing ${out}")
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

function(trv_resource_packages)
  trv_pack_zip(trv_res_pkg ${PROJECT_SOURCE_DIR}/resources/res ${TRV_STAGE_RESOURCES}/res.pkg)
  trv_pack_zip(trv_drivers_pkg ${PROJECT_SOURCE_DIR}/resources/drivers ${TRV_STAGE_RESOURCES}/drivers.pkg)
endfunction()
