// The self-closing key: what it holds is closed when it goes and when it takes another key,
// and a failed open leaves it empty.
#include "platform/RegistryKey.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kKey = "Software\\Korvath\\velmora";

LONG Create(HKEY* key) {
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key, nullptr);
}

} // namespace

TEST(RegistryKeyTest, ClosesWhatItHoldsWhenItGoesAndWhenItTakesAnother) {
    HKEY first = nullptr;
    HKEY second = nullptr;
    {
        RegistryKey key;
        EXPECT_EQ(key.Get(), nullptr);
        ASSERT_EQ(Create(key.Out()), ERROR_SUCCESS);
        first = key.Get();
        ASSERT_NE(first, nullptr);
        // Asked before anything new is opened, so that no new key can have its handle.
        HKEY* out = key.Out();
        EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
        EXPECT_EQ(key.Get(), nullptr);
        ASSERT_EQ(Create(out), ERROR_SUCCESS);
        second = key.Get();
        ASSERT_NE(second, nullptr);
    }
    EXPECT_EQ(RegCloseKey(second), ERROR_INVALID_HANDLE); // closed by the destructor
}

TEST(RegistryKeyTest, AFailedOpenLeavesItEmpty) {
    RegistryKey key;
    EXPECT_NE(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody\\nothing", 0, KEY_READ, key.Out()),
        ERROR_SUCCESS);
    EXPECT_EQ(key.Get(), nullptr);
}
