# rararodar_add_compiled_qml(target name PREFIX prefix BASE dir FILES ...): embeds the files in the target's
# resources like qt_add_resources, and compiles each .qml/.js file with qmlcachegen at build time, so that the
# engine takes the precompiled unit for its qrc: URL instead of parsing and compiling the source when the
# window first shows. The sources stay in the resources: relative loads and directory imports resolve as before.
# A file qmlcachegen cannot compile fails the build.
#
# The units are bytecode only: bindings run on the same engine path as with runtime compilation.
function(rararodar_add_compiled_qml target name)
  cmake_parse_arguments(ARG "" "PREFIX;BASE" "FILES" ${ARGN})
  qt_add_resources(${target} ${name} PREFIX "${ARG_PREFIX}" BASE "${ARG_BASE}" FILES ${ARG_FILES})

  if(NOT TARGET Qt6::qmlcachegen)
    find_package(Qt6 REQUIRED COMPONENTS QmlTools)
  endif()
  set(qmlcachegen $<TARGET_FILE:Qt6::qmlcachegen>)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/qmlcache/${name})
  set(compiled)
  set(resource_paths)
  foreach(file IN LISTS ARG_FILES)
    if(NOT file MATCHES "\\.(qml|js)$")
      continue()
    endif()
    file(RELATIVE_PATH relative ${ARG_BASE} ${file})
    string(REGEX REPLACE "/+" "/" resource_path "/${ARG_PREFIX}/${relative}")
    string(REGEX REPLACE "\\.(qml|js)$" "_\\1.cpp" unit_cpp "${out_dir}/${relative}")
    get_filename_component(unit_dir ${unit_cpp} DIRECTORY)
    add_custom_command(
      OUTPUT ${unit_cpp}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${unit_dir}
      COMMAND ${qmlcachegen} --bare --only-bytecode --resource-path ${resource_path} -o ${unit_cpp} ${file}
      DEPENDS ${qmlcachegen} ${file}
      COMMENT "Compiling ${resource_path} ahead of time"
      VERBATIM)
    list(APPEND compiled ${unit_cpp})
    list(APPEND resource_paths ${resource_path})
  endforeach()

  # The loader registers the units with the engine from a static constructor; nothing references it, so its
  # objects are linked into every program that links the target rather than left in the static archive.
  set(loader_list ${out_dir}/${name}_qmlcache_loader.rsp)
  set(loader_cpp ${out_dir}/${name}_qmlcache_loader.cpp)
  list(JOIN resource_paths "\n" loader_list_content)
  file(GENERATE OUTPUT ${loader_list} CONTENT "${loader_list_content}\n")
  add_custom_command(
    OUTPUT ${loader_cpp}
    COMMAND ${qmlcachegen} --resource-name qmlcache_${name} -o ${loader_cpp} @${loader_list}
    DEPENDS ${qmlcachegen} ${loader_list}
    COMMENT "Generating the loader of the precompiled QML in ${name}"
    VERBATIM)

  set(cache_target ${name}_qmlcache)
  add_library(${cache_target} OBJECT ${loader_cpp} ${compiled})
  set_target_properties(${cache_target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${cache_target} PRIVATE Qt6::Core Qt6::Qml)
  target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${cache_target}>)
  add_dependencies(${target} ${cache_target})
endfunction()
