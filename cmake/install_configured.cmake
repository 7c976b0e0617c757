# SPDX-License-Identifier: BSD-2-Clause
# Runs at install time (see aaclc_install_configured in AaclcInstall.cmake): configures
# AACLC_TEMPLATE with the directories of the prefix actually installed to,
# which `cmake --install --prefix` may change after configuring, and installs
# the result as AACLC_DESTINATION/AACLC_NAME.  The directories come in as
# given at configure time (relative to the prefix, or absolute).
function(aaclc_full_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

set(AACLC_PREFIX "${CMAKE_INSTALL_PREFIX}")
aaclc_full_dir(AACLC_FULL_LIBDIR "${AACLC_LIBDIR}")
aaclc_full_dir(AACLC_FULL_INCLUDEDIR "${AACLC_INCLUDEDIR}")
aaclc_full_dir(AACLC_FULL_OMXDIR "${AACLC_OMXDIR}")
# The configuration directory as GNUInstallDirs places it: /etc for the
# prefixes / and /usr, /etc/opt/... for /opt/..., else under the prefix.
if(IS_ABSOLUTE "${AACLC_SYSCONFDIR}")
  set(AACLC_FULL_SYSCONFDIR "${AACLC_SYSCONFDIR}")
elseif(AACLC_PREFIX MATCHES "^/(usr/?)?$")
  set(AACLC_FULL_SYSCONFDIR "/${AACLC_SYSCONFDIR}")
elseif(AACLC_PREFIX MATCHES "^/opt/")
  set(AACLC_FULL_SYSCONFDIR "/${AACLC_SYSCONFDIR}${AACLC_PREFIX}")
else()
  set(AACLC_FULL_SYSCONFDIR "${AACLC_PREFIX}/${AACLC_SYSCONFDIR}")
endif()
if(AACLC_DESTINATION MATCHES "^SYSCONFDIR")
  set(AACLC_FULL_DESTINATION "${AACLC_FULL_SYSCONFDIR}/${AACLC_SUBDIR}")
else()
  aaclc_full_dir(AACLC_FULL_DESTINATION "${AACLC_DESTINATION}")
endif()

set(configured "${AACLC_BINARY_DIR}/install-time/${AACLC_NAME}")
configure_file("${AACLC_TEMPLATE}" "${configured}" @ONLY)
file(INSTALL DESTINATION "${AACLC_FULL_DESTINATION}" TYPE FILE
  FILES "${configured}")
