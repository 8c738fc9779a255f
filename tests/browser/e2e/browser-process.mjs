// The end of a browser started as the leader of a process group of its own.

const timeout = (ms) => new Promise((resolve) => setTimeout(resolve, ms, "timeout"));

function killGroup(child) {
    try {
        process.kill(-child.pid, "SIGKILL");
    } catch {
        // The group is empty.
    }
}

// Asks the browser to close (`askToClose`), kills it when it has not ended within 5 s, then
// kills what is left of its group: content processes and the native host it started.
export async function endBrowser(child, exited, askToClose) {
    if (child.exitCode === null && child.signalCode === null) {
        askToClose();
        if ((await Promise.race([exited, timeout(5000)])) === "timeout") {
            killGroup(child);
            await exited;
        }
    }
    killGroup(child);
}
