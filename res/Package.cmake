# What a Windows user gets: one folder with both programs and a README, no
# DLLs (the programs are linked statically and import only system DLLs).
#
#   cmake --install build/win --prefix DIR       lays the folder out in DIR
#   cmake --build build/win --target package     zips it into build/win
#
# Included from the top-level CMakeLists.txt after the programs' targets.
if(NOT WIN32)
  return()
endif()

install(TARGETS Ortavo Pemblin RUNTIME DESTINATION .)
# Windows line endings, so that every editor a user may open it with reads it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_BINARY_DIR}/res/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/res/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME OrtavoPemblin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The zip holds one folder of this name, so unpacking it makes no mess.
set(CPACK_PACKAGE_FILE_NAME OrtavoPemblin-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Without their symbols the programs are half the size; a user has no
# use for them (`cmake --install ... --strip` does the same for the folder).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
