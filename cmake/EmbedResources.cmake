# embed_resources(TARGET RC_FILE [DEPENDS files...])
# Compiles a resource script with the GNU resource compiler and makes an
# OBJECT library TARGET that carries the compiled .res, as it is, in a
# read-only section; the platform layer finds the resources there.
find_program(WINDRES NAMES x86_64-w64-mingw32-windres windres REQUIRED)

function(embed_resources target rc_file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  get_filename_component(rc_path ${rc_file} ABSOLUTE)
  get_filename_component(rc_dir ${rc_path} DIRECTORY)
  set(res_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  add_custom_command(
    OUTPUT ${res_file}
    COMMAND ${WINDRES} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
            -I ${CMAKE_SOURCE_DIR}/platform/include -I ${rc_dir}
            -O res -i ${rc_path} -o ${res_file}
    WORKING_DIRECTORY ${rc_dir}
    DEPENDS ${rc_path} ${arg_DEPENDS} ${CMAKE_SOURCE_DIR}/platform/include/platformrc.h
    VERBATIM)
  set(asm_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_embed.S)
  file(GENERATE OUTPUT ${asm_file} CONTENT
"    .section .rodata
    .balign 8
    .global platform_module_resources
    .global platform_module_resources_end
platform_module_resources:
    .incbin \"${res_file}\"
platform_module_resources_end:
    .section .note.GNU-stack,\"\",@progbits
")
  set_source_files_properties(${asm_file} PROPERTIES OBJECT_DEPENDS ${res_file})
  add_library(${target} OBJECT ${asm_file})
endfunction()
