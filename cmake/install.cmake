# What the program folders share for `cmake --install` and the package: the install directories,
# programs stripped on install, and compressed documents such as manual pages. Included before the
# folders.
include(GNUInstallDirs)

option(ORVANTO_STRIP_ON_INSTALL
       "Strip the programs and modules as they are installed, as Debian's packages are" OFF)

# orvanto_install_binary(<target> <destination>): installs a program or a run-time loaded module
# into <destination>; a module, as Debian's shared objects, not executable (0644). With
# ORVANTO_STRIP_ON_INSTALL it is stripped on the way as dh_strip strips: no symbols, and without
# the compiler's .comment and .note sections, which the C run time's objects bring along whatever
# the flags; a module keeps the symbols it is loaded by.
function(orvanto_install_binary target destination)
  get_target_property(type ${target} TYPE)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination}
          LIBRARY DESTINATION ${destination} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(ORVANTO_STRIP_ON_INSTALL)
    set(options --remove-section=.comment --remove-section=.note)
    if(NOT type STREQUAL "EXECUTABLE")
      list(APPEND options --strip-unneeded)
    endif()
    list(JOIN options " " options)
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" ${options} \"${file}\"
                                  COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endfunction()

find_program(ORVANTO_GZIP gzip REQUIRED)

# orvanto_install_compressed(<file> <destination>): installs <file> (built in the binary tree)
# as <file>.gz into <destination>, compressed as Debian wants it: gzip -9n, with no file name
# and no time stamp inside, so that the same file gives the same bytes.
function(orvanto_install_compressed file destination)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${ORVANTO_GZIP} -9nfk ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(compress_${name} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${destination})
endfunction()

# orvanto_add_man_page(<name>.<section>.in): the man(7) page of the calling folder, with
# @VARIABLE@ references filled in from the build (the version, the help site), installed
# compressed into its section of the manual.
function(orvanto_add_man_page source)
  string(REGEX REPLACE "\\.in$" "" page "${source}")
  string(REGEX MATCH "[^.]+$" section "${page}")
  configure_file(${source} ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
  orvanto_install_compressed(${CMAKE_CURRENT_BINARY_DIR}/${page}
                             ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
