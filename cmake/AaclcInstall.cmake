# SPDX-License-Identifier: BSD-2-Clause
# aaclc_install_configured(<template> <name> <destination> [VARIABLES <var>...])
#
# Installs <template> configured (@VAR@ substitution) as <destination>/<name>.
# The file is configured at install time, so the paths it holds are those of
# the prefix actually installed to (`cmake --install build --prefix /usr`),
# not the one of the configure step.  <destination> is a directory relative
# to the prefix, or SYSCONFDIR/<subdir> for the configuration directory.
# The template sees AACLC_PREFIX, AACLC_FULL_LIBDIR, AACLC_FULL_INCLUDEDIR,
# AACLC_FULL_OMXDIR, AACLC_FULL_SYSCONFDIR, PROJECT_VERSION and the listed
# variables with their configure-time values.
function(aaclc_install_configured template name destination)
  cmake_parse_arguments(ARG "" "" "VARIABLES" ${ARGN})
  set(subdir "")
  if(destination MATCHES "^SYSCONFDIR(/(.*))?$")
    set(subdir "${CMAKE_MATCH_2}")
  endif()
  set(code "")
  foreach(var PROJECT_VERSION ${ARG_VARIABLES})
    string(APPEND code "set(${var} [==[${${var}}]==])\n")
  endforeach()
  string(APPEND code "
set(AACLC_TEMPLATE [==[${template}]==])
set(AACLC_NAME [==[${name}]==])
set(AACLC_DESTINATION [==[${destination}]==])
set(AACLC_SUBDIR [==[${subdir}]==])
set(AACLC_BINARY_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(AACLC_LIBDIR [==[${CMAKE_INSTALL_LIBDIR}]==])
set(AACLC_INCLUDEDIR [==[${CMAKE_INSTALL_INCLUDEDIR}]==])
set(AACLC_SYSCONFDIR [==[${CMAKE_INSTALL_SYSCONFDIR}]==])
set(AACLC_OMXDIR [==[${AACLC_INSTALL_OMXDIR}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/install_configured.cmake]==])
")
  install(CODE "${code}")
endfunction()
