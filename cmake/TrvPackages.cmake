# res.pkg and drivers.pkg: zip files packed from resources/ into the staged
# resources folder whenever one of their files changes.

# trv_pack_zip(target srcdir out [EXTRA_DIR dir EXTRA_FILES files... EXTRA_TARGETS targets...])
# Packs every file of srcdir; with EXTRA_FILES, the generated files of
# EXTRA_DIR (relative paths) are merged into the package too.
function(trv_pack_zip target srcdir out)
  cmake_parse_arguments(A "" "EXTRA_DIR" "EXTRA_FILES;EXTRA_TARGETS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${srcdir} ${srcdir}/*)
  set(abs)
  foreach(f IN LISTS files)
    list(APPEND abs ${srcdir}/${f})
  endforeach()
  set(workdir ${srcdir})
  set(merge)
  if(A_EXTRA_FILES)
    # Both trees are copied into one folder, so one zip call sees relative paths.
    set(workdir ${PROJECT_BINARY_DIR}/${target}-tree)
    set(merge
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${workdir}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${srcdir} ${workdir}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${A_EXTRA_DIR} ${workdir})
    foreach(f IN LISTS A_EXTRA_FILES)
      list(APPEND abs ${A_EXTRA_DIR}/${f})
    endforeach()
    list(APPEND files ${A_EXTRA_FILES})
    list(REMOVE_DUPLICATES files)
  endif()
  list(SORT files)
  if(NOT files)
    message(STATUS "${srcdir} is empty: ${out} is not packed")
    return()
  endif()
  add_custom_command(OUTPUT ${out}
    ${merge}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${out}.tmp
    COMMAND ${CMAKE_COMMAND} -E chdir ${workdir} ${CMAKE_COMMAND} -E tar cf ${out}.tmp --format=zip -- ${files}
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp ${out}
    DEPENDS ${abs} ${A_EXTRA_TARGETS}
    COMMENT "Packing ${out}")
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

function(trv_resource_packages)
  trv_help_books()
  trv_pack_zip(trv_res_pkg ${PROJECT_SOURCE_DIR}/resources/res ${TRV_STAGE_RESOURCES}/res.pkg
    EXTRA_DIR ${TRV_GENERATED_RES_DIR} EXTRA_FILES ${TRV_GENERATED_RES_FILES} EXTRA_TARGETS trv_help_books)
  trv_pack_zip(trv_drivers_pkg ${PROJECT_SOURCE_DIR}/resources/drivers ${TRV_STAGE_RESOURCES}/drivers.pkg)
endfunction()
