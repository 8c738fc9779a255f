/*
 * Registers a data folder if needed, then replaces this process with velmora, so only a failure
 * comes back, as 1.
 */
#include "StartCommand.h"

#include "DataFolder.h"

#include "platform/ReplaceProcess.h"

#include <cstdio>
#include <string>
#include <vector>

int StartCommand::Run(int argc, char** argv) {
    DataFolder::RegisterDefaultIfNone();
    std::string directory;
    if (!ExecutableDirectory(directory)) {
        std::fprintf(stderr, "velmora-setup: cannot tell where velmora is installed\n");
        return 1;
    }
    const std::string program = directory + "velmora";
    std::vector<std::string> args;
    // argv[1] is the word `start` itself: `start a b` hands on just a and b.
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::string error = ReplaceProcess(program, args);
    std::fprintf(stderr, "velmora-setup: cannot run %s: %s\n", program.c_str(), error.c_str());
    return 1;
}
