# Writes the menu entry from res/velmora.desktop.in for programs installed in BINDIR. Used at
# configure time (the entry the tests read) and at install time, when the prefix is known:
# cpack installs into its own prefix. The entry names velmora-setup by its full path, so that
# it starts before a private prefix's bin folder is on the session's PATH.
function(velmora_write_desktop_entry template bindir output)
    set(setup "${bindir}/velmora-setup")
    if(setup MATCHES "[^A-Za-z0-9/._+-]")
        # One quoted argument of Exec, then the string-level escapes of the whole value.
        set(quoted "${setup}")
        string(REPLACE "\\" "\\\\" quoted "${quoted}")
        foreach(reserved "\"" "`" "$")
            string(REPLACE "${reserved}" "\\${reserved}" quoted "${quoted}")
        endforeach()
        string(REPLACE "%" "%%" quoted "${quoted}")
        string(REPLACE "\\" "\\\\" VELMORA_DESKTOP_EXEC "\"${quoted}\"")
    else()
        set(VELMORA_DESKTOP_EXEC "${setup}")
    endif()
    string(REPLACE "\\" "\\\\" VELMORA_DESKTOP_TRYEXEC "${setup}")
    foreach(c "\n" "\t" "\r")
        if(setup MATCHES "${c}")
            message(FATAL_ERROR "A menu entry cannot name a program in ${bindir}")
        endif()
    endforeach()
    configure_file("${template}" "${output}" @ONLY)
endfunction()
