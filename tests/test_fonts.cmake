# The window tests lay out their windows with exactly the faces the program's package brings
# (TQ740_FONT_PACKAGES), whatever else this machine has installed, so that a layout that fits in a test
# fits on a fresh machine too. The faces are linked into one folder of the build and fontconfig is
# pointed at it, with the system's own matching rules.
function(tq740_test_font_config out_var)
    set(${out_var} "" PARENT_SCOPE)
    execute_process(COMMAND dpkg-query -L ${TQ740_FONT_PACKAGES}
                    OUTPUT_VARIABLE listed RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
        message(WARNING "window tests use this machine's fonts: not every package of "
                        "${TQ740_FONT_PACKAGES} is installed")
        return()
    endif()
    set(folder "${CMAKE_BINARY_DIR}/test-fonts")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}/faces")
    string(REPLACE "\n" ";" files "${listed}")
    foreach(face IN LISTS files)
        if(face MATCHES "\\.(ttf|ttc|otf)$" AND EXISTS "${face}")
            get_filename_component(name "${face}" NAME)
            file(CREATE_LINK "${face}" "${folder}/faces/${name}" SYMBOLIC)
        endif()
    endforeach()
    file(WRITE "${folder}/fonts.conf"
"<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">
<fontconfig>
  <dir>${folder}/faces</dir>
  <cachedir>${folder}/cache</cachedir>
  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>
</fontconfig>
")
    set(${out_var} "${folder}/fonts.conf" PARENT_SCOPE)
endfunction()
