# The Windows packages, from the cross build against the Windows Qt:
#   zelk20-<version>-win64.zip         the programs, LICENSE and a short README
#   zelk20-<version>-win64-setup.exe   an installer (NSIS): Program Files, a
#                                      Start menu entry, the licence page, an uninstaller
# The programs are linked statically, so they need no DLLs beside them; the
# install step checks that from what they import and copies any DLL that a
# change of build brings in from the Qt and mingw-w64 folders.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
install(FILES "${PROJECT_SOURCE_DIR}/resources/README-windows.txt" DESTINATION . RENAME README.txt)
set(zelk20_dll_folders "${CMAKE_PREFIX_PATH}/bin" /usr/x86_64-w64-mingw32/lib)
file(GLOB zelk20_gcc_folders LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
list(APPEND zelk20_dll_folders ${zelk20_gcc_folders})
install(CODE "
  set(objdump \"${CMAKE_OBJDUMP}\")
  set(dll_folders \"${zelk20_dll_folders}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/windows-runtime-dlls.cmake\")
")

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "ZELK20 service tool")
set(CPACK_PACKAGE_EXECUTABLES zelk20 "ZELK20 service tool")
# The programs lie in the installation folder itself, as in the zip; the
# Start menu entry must lead there, not to a bin folder that is not made.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The last page offers to start the program at once.
set(CPACK_NSIS_MUI_FINISHPAGE_RUN zelk20.exe)
# Apps names the maker as the publisher, as the Info window does.
set(CPACK_PACKAGE_VENDOR "KORVA Elektronik GmbH")
set(CPACK_NSIS_DISPLAY_NAME "ZELK20 service tool ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "ZELK20 service tool")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_INSTALLED_ICON_NAME zelk20.exe)
# The program's own icon, made beside the zelk20 target.
get_target_property(zelk20_program_binary_dir zelk20 BINARY_DIR)
set(CPACK_NSIS_MUI_ICON "${zelk20_program_binary_dir}/zelk20.ico")
set(CPACK_NSIS_MUI_UNIICON "${zelk20_program_binary_dir}/zelk20.ico")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# What the program kept for the user (window places, last folders) goes with it.
# The installer's own key under the maker is taken here already, so that the
# maker's key, then empty, goes too.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "DeleteRegKey HKCU Software\\\\KORVA\\\\ZELK20
  DeleteRegKey /ifempty HKCU Software\\\\KORVA
  DeleteRegKey SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}\\\\${CPACK_PACKAGE_INSTALL_DIRECTORY}'
  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer, as the programs are: it runs where only 64-bit Windows
# programs can (Wine without its 32-bit half, say), and installs into the
# 64-bit Program Files and registry.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The zip and the installer by their own names (CPack gives both one).
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/windows-package-names.cmake")
set(CPACK_PACKAGE_FILE_NAME "zelk20-${PROJECT_VERSION}-win64")
