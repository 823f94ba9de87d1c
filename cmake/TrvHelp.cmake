# Help books and inline help pages, generated into a folder that is packed into
# res.pkg beside the files of resources/res/.
#
# Sources: resources/help/<Language>/book/   one HTML help book (a .hhp project,
#                                            .hhc contents, .hhk index, pages)
#          resources/help/<Language>/inline/ the pages of the help pane, in
#                                            subfolders where a dialog asks for one
# Output:  <generated>/help/<Language>_mac.htb         the book, packed as a zip
#          <generated>/help/<language>/inline/...      the pane's pages; the folder
#                                                      name is lower case because
#                                                      the pane lower-cases its
#                                                      whole address
#
# trv_help_books() adds the target trv_help_books (built with ALL) and sets in
# the caller's scope:
#   TRV_GENERATED_RES_DIR    the generated folder (<build>/generated-res)
#   TRV_GENERATED_RES_FILES  the generated files, relative to that folder
# so that the packing of res.pkg can add them and depend on them.
function(trv_help_books)
  set(src_root ${PROJECT_SOURCE_DIR}/resources/help)
  set(out_root ${PROJECT_BINARY_DIR}/generated-res)
  set(rel_outputs)
  set(abs_outputs)

  file(GLOB languages CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${src_root} ${src_root}/*)
  list(SORT languages)
  foreach(lang IN LISTS languages)
    if(NOT IS_DIRECTORY ${src_root}/${lang})
      continue()
    endif()

    # The book: every file of book/, zipped with paths relative to book/ so
    # that the .hhp project lies at the top of the archive.
    set(book_dir ${src_root}/${lang}/book)
    file(GLOB_RECURSE book_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${book_dir} ${book_dir}/*)
    list(SORT book_files)
    if(book_files)
      set(book_abs)
      foreach(f IN LISTS book_files)
        list(APPEND book_abs ${book_dir}/${f})
      endforeach()
      set(htb ${out_root}/help/${lang}_mac.htb)
      add_custom_command(OUTPUT ${htb}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_root}/help
        COMMAND ${CMAKE_COMMAND} -E rm -f ${htb}.tmp
        COMMAND ${CMAKE_COMMAND} -E tar cf ${htb}.tmp --format=zip -- ${book_files}
        COMMAND ${CMAKE_COMMAND} -E rename ${htb}.tmp ${htb}
        WORKING_DIRECTORY ${book_dir}
        DEPENDS ${book_abs}
        COMMENT "Packing help book ${lang}_mac.htb")
      list(APPEND rel_outputs help/${lang}_mac.htb)
      list(APPEND abs_outputs ${htb})
    endif()

    # The help pane's pages, copied one by one.
    set(inline_dir ${src_root}/${lang}/inline)
    file(GLOB_RECURSE inline_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${inline_dir} ${inline_dir}/*)
    list(SORT inline_files)
    string(TOLOWER ${lang} lang_lower)
    foreach(f IN LISTS inline_files)
      string(TOLOWER ${f} f_lower)
      set(rel help/${lang_lower}/inline/${f_lower})
      add_custom_command(OUTPUT ${out_root}/${rel}
        COMMAND ${CMAKE_COMMAND} -E copy ${inline_dir}/${f} ${out_root}/${rel}
        DEPENDS ${inline_dir}/${f}
        COMMENT "Copying help page ${rel}")
      list(APPEND rel_outputs ${rel})
      list(APPEND abs_outputs ${out_root}/${rel})
    endforeach()
  endforeach()

  add_custom_target(trv_help_books ALL DEPENDS ${abs_outputs})
  set(TRV_GENERATED_RES_DIR ${out_root} PARENT_SCOPE)
  set(TRV_GENERATED_RES_FILES ${rel_outputs} PARENT_SCOPE)
endfunction()
