# rararodar_add_qml_types(target URI uri VERSION major.minor HEADER_DIRS dir...): registers with the engine the types that the
# target's headers mark with QML_ELEMENT, and describes them to the QML linter, both written by Qt's
# qmltyperegistrar from moc's description of the headers, so that the two cannot disagree.
#
# The engine's registration is the function qml_register_types_<uri, dots as underscores>(), compiled into
# the target; it includes the marked headers by their file names alone, so HEADER_DIRS names the folders
# that hold them. The linter's module folder (qmldir and qmltypes) is under <binary dir>/qml_modules, whose path
# the target's property RARARODAR_QML_IMPORT_DIR holds.
function(rararodar_add_qml_types target)
  cmake_parse_arguments(ARG "" "URI;VERSION" "HEADER_DIRS" ${ARGN})
  if(NOT ARG_VERSION MATCHES "^([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "rararodar_add_qml_types: VERSION must be major.minor, not '${ARG_VERSION}'")
  endif()
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})

  qt6_extract_metatypes(${target})
  get_target_property(metatypes ${target} INTERFACE_QT_META_TYPES_BUILD_FILE)

  string(REPLACE "." "/" module_path ${ARG_URI})
  set(import_dir ${CMAKE_CURRENT_BINARY_DIR}/qml_modules)
  set(module_dir ${import_dir}/${module_path})
  set(qmltypes ${module_dir}/${target}.qmltypes)
  set(registration ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp)

  # Qt's own modules describe their types the same way; the base classes (QObject, QQuickItem) come from them.
  set_target_properties(${target} PROPERTIES QT_CONSUMES_METATYPES TRUE)
  set(foreign "$<REMOVE_DUPLICATES:$<FILTER:$<TARGET_PROPERTY:${target},SOURCES>,INCLUDE,metatypes.json$>>")
  set(foreign_args ${CMAKE_CURRENT_BINARY_DIR}/${target}_foreign_types.rsp)
  file(GENERATE OUTPUT ${foreign_args} CONTENT "--foreign-types=$<JOIN:${foreign},$<COMMA>>\n")

  if(NOT TARGET Qt6::qmltyperegistrar)
    find_package(Qt6 REQUIRED COMPONENTS QmlTools)
  endif()
  add_custom_command(
    OUTPUT ${registration} ${qmltypes}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${module_dir}
    COMMAND Qt6::qmltyperegistrar --import-name=${ARG_URI} --major-version=${major} --minor-version=${minor}
            --generate-qmltypes=${qmltypes} @${foreign_args} -o ${registration} ${metatypes}
    DEPENDS Qt6::qmltyperegistrar ${metatypes} ${foreign_args} ${foreign}
    COMMENT "Registering the QML types of ${target}"
    VERBATIM)
  file(GENERATE OUTPUT ${module_dir}/qmldir
       CONTENT "module ${ARG_URI}\ntypeinfo ${target}.qmltypes\ndepends QtQuick\n")
  target_sources(${target} PRIVATE ${registration})
  set_source_files_properties(${registration} PROPERTIES SKIP_AUTOGEN ON INCLUDE_DIRECTORIES "${ARG_HEADER_DIRS}")
  set_target_properties(${target} PROPERTIES RARARODAR_QML_IMPORT_DIR ${import_dir})
endfunction()
