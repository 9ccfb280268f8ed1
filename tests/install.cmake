# Installing: the files under a temporary prefix, and a manual page agreeing with --help.
add_test(NAME install_layout COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/check-install ${PROJECT_BINARY_DIR})
