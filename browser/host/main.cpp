// velmora-host: the native-messaging host that carries the extension's reports into the
// shared record and Velmora's settings back to the extension.
//
// The browser starts it with arguments of its own (the calling extension's origin, or a
// manifest path and an add-on id); none of them is used, as the manifest already names the
// only extension allowed to call.
#include "BrowserStart.h"
#include "NativeHost.h"

#include "platform/PipeIo.h"
#include "platform/TerminationFlag.h"

int main() {
    PipeIo::IgnoreBrokenPipe();
    TerminationFlag::Install();
    BrowserStart::StartIfWanted();
    NativeHost host(NativeHost::Options{});
    return host.Run();
}
