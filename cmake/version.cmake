# quenbrix_version: the header that gives the code the project version (kVersion), so that --version,
# the about box and the package all say the same; and what the program decodes (kWhatItDecodes), so
# that its help and the package's texts name the same formats.

# The formats as the texts name them, from resources/formats.txt: QUENBRIX_DECODES is
# "uuencoded and base64", and "a, b and c" once there are three.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/formats.txt QUENBRIX_FORMATS REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/formats.txt)
set(QUENBRIX_DECODES ${QUENBRIX_FORMATS})
list(POP_BACK QUENBRIX_DECODES QUENBRIX_LAST_FORMAT)
if(QUENBRIX_DECODES)
    list(JOIN QUENBRIX_DECODES ", " QUENBRIX_DECODES)
    string(APPEND QUENBRIX_DECODES " and ${QUENBRIX_LAST_FORMAT}")
else()
    set(QUENBRIX_DECODES ${QUENBRIX_LAST_FORMAT})
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/quenbrix_version.h @ONLY)
add_library(quenbrix_version INTERFACE)
target_include_directories(quenbrix_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
