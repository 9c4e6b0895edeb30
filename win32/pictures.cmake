# The program's pictures for the Windows resource compiler, which takes bitmaps but not PNG:
# each PNG becomes a 24-bit BMP of its colours, and each skin picture also a BMP of its alpha
# channel (white where opaque), which the program puts back together (skin.cpp). A picture's
# resource is named by its PNG file's name without ".png" (skin.ini's names stay as they are),
# its alpha by that name and "_alpha".

find_program(MOSSGRAB_CONVERT convert REQUIRED)

# mossgrab_windows_pictures(OUTPUT_DIR FILES_VAR SCRIPT_VAR): rules writing the bitmaps into
# OUTPUT_DIR and pictures.rc there, which names them; FILES_VAR gets the bitmaps, SCRIPT_VAR
# the script.
function(mossgrab_windows_pictures output_dir files_var script_var)
  file(MAKE_DIRECTORY ${output_dir})
  set(files "")
  set(script "// Written by CMake (win32/pictures.cmake): the pictures, named by their PNG files.\n")

  set(logo ${MOSSGRAB_SOURCE_ROOT}/resources/logo.png)
  add_custom_command(OUTPUT ${output_dir}/logo.bmp
                     COMMAND ${MOSSGRAB_CONVERT} ${logo} -type TrueColor BMP3:${output_dir}/logo.bmp
                     DEPENDS ${logo} VERBATIM)
  list(APPEND files ${output_dir}/logo.bmp)
  string(APPEND script "logo BITMAP \"logo.bmp\"\n")

  file(GLOB skin_pictures ${MOSSGRAB_SOURCE_ROOT}/resources/skin/*.png)
  foreach(picture IN LISTS skin_pictures)
    get_filename_component(stem ${picture} NAME_WE)
    add_custom_command(
      OUTPUT ${output_dir}/${stem}.bmp ${output_dir}/${stem}.alpha.bmp
      COMMAND ${MOSSGRAB_CONVERT} ${picture} -alpha off -type TrueColor BMP3:${output_dir}/${stem}.bmp
      COMMAND ${MOSSGRAB_CONVERT} ${picture} -alpha extract -type TrueColor
              BMP3:${output_dir}/${stem}.alpha.bmp
      DEPENDS ${picture} VERBATIM)
    list(APPEND files ${output_dir}/${stem}.bmp ${output_dir}/${stem}.alpha.bmp)
    string(APPEND script "${stem} BITMAP \"${stem}.bmp\"\n")
    string(APPEND script "${stem}_alpha BITMAP \"${stem}.alpha.bmp\"\n")
  endforeach()

  file(GENERATE OUTPUT ${output_dir}/pictures.rc CONTENT "${script}")
  add_custom_target(windows_pictures DEPENDS ${files})
  set(${files_var} ${files} PARENT_SCOPE)
  set(${script_var} ${output_dir}/pictures.rc PARENT_SCOPE)
endfunction()
