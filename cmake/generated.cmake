# Headers the build writes from the tree's single sources, for the program's build and the
# Windows check alike. MOSSGRAB_SOURCE_ROOT is the checkout.

# proxyvariables.h in OUTPUT_DIR, from platform/proxyvariables.txt (the shell scripts read it
# too).
function(mossgrab_proxy_variables_header output_dir)
  set(list_file ${MOSSGRAB_SOURCE_ROOT}/platform/proxyvariables.txt)
  file(STRINGS ${list_file} proxy_names REGEX "^[a-z]+_proxy$")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  set(MOSSGRAB_PROXY_VARIABLES "")
  foreach(name IN LISTS proxy_names)
    string(TOUPPER "${name}" upper)
    string(REGEX REPLACE "_proxy$" "" scheme "${name}")
    string(APPEND MOSSGRAB_PROXY_VARIABLES "    {\"${scheme}\", \"${name}\", \"${upper}\"},\n")
  endforeach()
  list(LENGTH proxy_names MOSSGRAB_PROXY_VARIABLE_COUNT)
  configure_file(${MOSSGRAB_SOURCE_ROOT}/platform/proxyvariables.h.in
                 ${output_dir}/proxyvariables.h @ONLY)
endfunction()

# version.h in OUTPUT_DIR, from cmake/version.h.in and cmake/version.cmake.
function(mossgrab_version_header output_dir)
  include(${MOSSGRAB_SOURCE_ROOT}/cmake/version.cmake)
  set(PROJECT_VERSION ${MOSSGRAB_VERSION})
  configure_file(${MOSSGRAB_SOURCE_ROOT}/cmake/version.h.in ${output_dir}/version.h @ONLY)
endfunction()
