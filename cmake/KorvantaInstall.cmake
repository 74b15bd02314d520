# `cmake --install` lays Korvanta out as the build tree has it: bin/ (both programs and
# plugins/), lib/ (the shared libraries), Resources/ (QML modules and resource files), plus a
# desktop entry with the logo as its icon, so a desktop menu starts the recorder.
set(KORVANTA_QML_PLUGIN_TARGETS korvanta_coreplugin KorvantaUtilsUIplugin Toou2Dplugin KorvantaRecordUIplugin)

install(TARGETS Korvanta KorvantaEditUI RUNTIME DESTINATION bin)
install(TARGETS korvanta_transcriber LIBRARY DESTINATION bin/plugins)
install(TARGETS korvanta_core KorvantaUtilsUI Toou2D KorvantaRecordUI LIBRARY DESTINATION lib)
set_target_properties(korvanta_transcriber PROPERTIES INSTALL_RPATH "$ORIGIN/../../lib")

# The QML modules: everything but their plug-ins, which go in with an install name below.
install(DIRECTORY ${KORVANTA_RESOURCES_DIR}/ DESTINATION Resources
        USE_SOURCE_PERMISSIONS PATTERN "*.so" EXCLUDE)
foreach(plugin ${KORVANTA_QML_PLUGIN_TARGETS})
    get_target_property(plugin_dir ${plugin} LIBRARY_OUTPUT_DIRECTORY)
    file(RELATIVE_PATH plugin_subdir ${KORVANTA_RESOURCES_DIR} ${plugin_dir})
    set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN/../../../lib")
    install(TARGETS ${plugin} LIBRARY DESTINATION Resources/${plugin_subdir})
endforeach()

set(KORVANTA_LOGO ${CMAKE_SOURCE_DIR}/shell/resources/images/logo@2x.png)
install(FILES ${KORVANTA_LOGO} DESTINATION share/icons/hicolor/256x256/apps RENAME korvanta.png)
# The entry names the installed program by its absolute path, whatever prefix it went to; it
# is written below DESTDIR like every other file, so a staged install stays inside its stage.
install(CODE [[
    set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/korvanta.desktop")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
    file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Name=Korvanta
GenericName=Screen Recorder
Comment=Record the screen, then edit and export the recording
Exec=\"${CMAKE_INSTALL_PREFIX}/bin/Korvanta\"
Icon=${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/korvanta.png
Terminal=false
Categories=AudioVideo;Video;Recorder;
StartupNotify=false
")
    message(STATUS "Installing: ${entry}")
]])
