# Run by CPack's External generator once the files are staged in CPACK_TEMPORARY_DIRECTORY,
# the same files the zip and the installer get: builds the MSI from them with wixl.
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
# wixl finds a file named by an absolute path nowhere: it is given paths relative to the
# folder it runs in.
file(RELATIVE_PATH staging ${CPACK_TOPLEVEL_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY})
file(RELATIVE_PATH icon ${CPACK_TOPLEVEL_DIRECTORY} ${CPACK_LEDGERLY_MSI_ICON})
execute_process(
  COMMAND ${CPACK_LEDGERLY_WIXL} --arch x64
    --define Version=${CPACK_LEDGERLY_MSI_VERSION}
    --define Staging=${staging}
    --define Icon=${icon}
    --output ${msi} ${CPACK_LEDGERLY_WXS}
  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${msi})
  message(FATAL_ERROR "wixl could not build ${msi} (${status})")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
