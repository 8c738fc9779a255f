// `velmora-setup web-browser`: the program started for a ".htm" page when the desktop's
// opener refuses an address.
#pragma once

class WebBrowser {
public:
    // Registers Debian's choice of web browser for ".htm" pages, unless a program is
    // registered for them already. 0, or 1 with a message on standard error.
    static int Register();
};
