# The settings-file reader and writer: plain C++ without Qt, so it builds and is tested on its own. The
# desktop program's CMakeLists.txt includes this file too; the guard keeps the target defined once.
include_guard(GLOBAL)

add_library(quenbrix_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp)
target_include_directories(quenbrix_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_features(quenbrix_settings PUBLIC cxx_std_20)
