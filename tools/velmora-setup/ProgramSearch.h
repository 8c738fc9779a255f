// Whether a program can be started by its bare name, as starting it would find it.
#pragma once

class ProgramSearch {
public:
    // True when an executable regular file `name` lies in a folder of PATH.
    static bool InPath(const char* name);
};
