# vcl_program_resources(TARGET DESCRIPTION text ICON file.ico)
#
# Gives a program's executable its icon, application manifest and version
# information (the project version), from the templates next to this file.
# Only the executable gets them: the form libraries are linked into tests too,
# and a second manifest or version resource there would clash.
set(_VCL_RES_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vcl_program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;ICON" "")
  set(VCL_RES_PROGRAM ${target})
  set(VCL_RES_DESCRIPTION "${arg_DESCRIPTION}")
  get_filename_component(VCL_RES_ICON ${arg_ICON} ABSOLUTE)
  vcl_require_files(${VCL_RES_ICON})
  set(VCL_RES_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(VCL_RES_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}Program.rc)
  configure_file(${_VCL_RES_DIR}/Program.manifest.in ${VCL_RES_MANIFEST} @ONLY)
  configure_file(${_VCL_RES_DIR}/Program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon and the manifest; a change to either rebuilds.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VCL_RES_ICON};${VCL_RES_MANIFEST}")
endfunction()
