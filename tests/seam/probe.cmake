# Builds the two probes; the one that reaches into the core must fail for
# the header it names, and only for that.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target seam_probe_seam_only
                RESULT_VARIABLE ok OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT ok EQUAL 0)
  message(FATAL_ERROR "a host's source with only the interface's headers did not build:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target seam_probe_core_internal
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed EQUAL 0)
  message(FATAL_ERROR "a host's source built with one of the core's own headers")
endif()
if(NOT out MATCHES "coredll/window.h")
  message(FATAL_ERROR "the probe failed, but not for the core's header:\n${out}")
endif()
