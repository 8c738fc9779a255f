# The names the browser side is known by, written here only: the native host's name (the
# browsers look its manifest up by it, the extension connects to it) and the Firefox
# add-on's id (its manifest carries it, the host's Firefox manifest allows it). The
# Chromium extension's id follows from the key in its manifest and is written in
# browser/extension/EXTENSION_ID. The unpacked extension is not built, so its adapter.js
# spells the host's name once more; scripts/check-names-spelled-once holds the two equal.
set(VELMORA_HOST_NAME org.velmora.host)
set(VELMORA_HOST_DESCRIPTION "Velmora: carries blocked-popup reports to the control centre")
set(VELMORA_FIREFOX_ADDON_ID velmora@velmora.invalid)
