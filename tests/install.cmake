# Installing: the files under a temporary prefix, and a manual page agreeing with --help.
add_test(NAME install_layout COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/check-install ${PROJECT_BINARY_DIR})
# The Debian package: built by CPack from the same install rules, holding those files and
# declaring the libraries it needs.
add_test(NAME package_contents COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/check-install --package ${PROJECT_BINARY_DIR})
set_tests_properties(install_layout package_contents PROPERTIES TIMEOUT 600)
