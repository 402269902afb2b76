# orvelo_windows_resources(<target> <description>)
#
# Gives a Windows exe what Windows users expect of a program: the icon (group icon 128, which the
# window loads for itself; an exe's own .rc must define no icons, since windres numbers the
# images of every file's icons from 1 and the linker refuses the second set), a version
# resource with the project's version and <description> as the file description (Explorer's
# Properties > Details, the installer's "Apps & features" entry), and the application manifest:
# common controls 6, per-monitor v2 DPI awareness, long paths and UTF-8 as the active code page.
# Does nothing when the build is not for Windows, so callers need no if() of their own.
set(_orvelo_windows_res "${CMAKE_CURRENT_LIST_DIR}/../res/windows")

function(orvelo_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  if(description MATCHES "[\"<>&]")
    message(FATAL_ERROR "orvelo_windows_resources: the description of ${target} has a character "
                        "that would need escaping in the manifest or the version resource")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(ORVELO_RES_NAME "${name}")
  set(ORVELO_RES_DESCRIPTION "${description}")
  # Windows wants four numbers: 1,2,3,0 in the version resource, 1.2.3.0 in the manifest.
  set(ORVELO_RES_VERSION4
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." "," ORVELO_RES_VERSION_COMMAS "${ORVELO_RES_VERSION4}")
  cmake_path(ABSOLUTE_PATH _orvelo_windows_res NORMALIZE OUTPUT_VARIABLE res)
  set(ORVELO_RES_ICON "${res}/orvelo.ico")

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(ORVELO_RES_MANIFEST "${out}/${name}.exe.manifest")
  configure_file("${res}/exe.manifest.in" "${ORVELO_RES_MANIFEST}" @ONLY)
  configure_file("${res}/exe.rc.in" "${out}/${name}.rc" @ONLY)
  target_sources(${target} PRIVATE "${out}/${name}.rc")
  # windres reads the icon and the manifest by path: a change to either rebuilds the resources.
  set_property(SOURCE "${out}/${name}.rc" APPEND PROPERTY OBJECT_DEPENDS
               "${ORVELO_RES_ICON}" "${ORVELO_RES_MANIFEST}")
endfunction()
