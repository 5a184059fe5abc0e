# quenbrix_version: the header that gives the code the project version (kVersion), so that --version,
# the about box and the package all say the same.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/quenbrix_version.h @ONLY)
add_library(quenbrix_version INTERFACE)
target_include_directories(quenbrix_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
