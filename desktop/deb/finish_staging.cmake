# Run by CPack on the files staged for the Debian package, before it packs them: Debian wants the
# manual pages and the changelog compressed with `gzip -9n` (no name or time stamp inside), and
# the copyright file beside the changelog.
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB pages "${prefix}/${CPACK_QUARNEL_MANDIR}/man[1-9]/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(doc "${prefix}/${CPACK_QUARNEL_DOCDIR}")
file(COPY "${CPACK_QUARNEL_DEB_FOLDER}/copyright" DESTINATION "${doc}")
execute_process(COMMAND gzip -9nc "${CPACK_QUARNEL_DEB_FOLDER}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
