# One static library and one QML module per room.
#
#   korvane_add_room(<target> URI <KorvaneTeam.X>
#                    [SOURCES ...] [QML_FILES ...] [RESOURCES ...]
#                    [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [NO_QML])
#
# The library target is <target>; its QML plugin is <target>plugin and is imported in executables with
# Q_IMPORT_QML_PLUGIN(<URI with dots as underscores>Plugin).

set(QT_QML_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml")

function(korvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(KORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(korvane_add_room target)
  cmake_parse_arguments(ROOM "NO_QML" "URI" "SOURCES;QML_FILES;RESOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  qt_add_library(${target} STATIC ${ROOM_SOURCES})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC Qt6::Core ${ROOM_PUBLIC_LIBS} PRIVATE ${ROOM_PRIVATE_LIBS})
  target_compile_definitions(${target} PRIVATE QT_NO_FOREACH)
  korvane_warnings(${target})
  if(NOT ROOM_NO_QML)
    set(qml_args)
    if(ROOM_QML_FILES)
      list(APPEND qml_args QML_FILES ${ROOM_QML_FILES})
    endif()
    if(ROOM_RESOURCES)
      list(APPEND qml_args RESOURCES ${ROOM_RESOURCES})
    endif()
    # The QML modules of the rooms this one uses, so their types resolve in qmltypes and qmllint.
    set(qml_dependencies QtQuick)
    foreach(lib IN LISTS ROOM_PUBLIC_LIBS)
      if(TARGET ${lib})
        get_target_property(lib_uri ${lib} QT_QML_MODULE_URI)
        if(lib_uri)
          list(APPEND qml_dependencies ${lib_uri})
        endif()
      endif()
    endforeach()
    qt_add_qml_module(${target}
      URI ${ROOM_URI}
      VERSION 1.0
      RESOURCE_PREFIX /
      DEPENDENCIES ${qml_dependencies}
      ${qml_args})
    target_link_libraries(${target} PUBLIC Qt6::Qml)
  endif()
endfunction()
