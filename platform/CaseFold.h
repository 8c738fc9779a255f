// Names that the system matches without regard to case (registry keys and values, profile
// sections and keys). Only single-byte ASCII letters fold: the trail byte of a code page 936
// double-byte character may look like an ASCII letter and must keep the characters apart.
#pragma once

#include <string>
#include <string_view>

class CaseFold {
public:
    static std::string Fold(std::string_view text);
    static bool Equal(std::string_view a, std::string_view b);
};
