# korvane_compressed(TARGET SOURCE OUTPUT): OUTPUT is SOURCE compressed with gzip -9n (no name or
# time stamp in the header, so the same text gives the same bytes), as Debian keeps manual pages
# and changelogs; TARGET builds it with the project.
find_program(KORVANE_GZIP gzip REQUIRED)
function(korvane_compressed target source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${KORVANE_GZIP} -9 -n -c ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${output}")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
