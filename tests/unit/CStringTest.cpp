/*
 * Pins the byte-based indexing of CString: positions past the end give an empty string, and
 * lengths count bytes.
 */
#include "platform/CString.h"

#include <gtest/gtest.h>

TEST(CStringTest, SubstringsClampLikeTheFramework) {
    CString s("[09:05:07] killed : abc");
    EXPECT_EQ(s.Mid(20), CString("abc"));
    EXPECT_TRUE(s.Mid(200).IsEmpty());
    EXPECT_EQ(s.Left(3), CString("[09"));
    // The last colon follows "killed", two before "abc" at 20.
    EXPECT_EQ(s.ReverseFind(':'), 18);
}

TEST(CStringTest, FormatAndCountBytesNotCharacters) {
    CString s;
    s.Format("%s\\%s", "dir", "option.ini");
    EXPECT_EQ(s, "dir\\option.ini");
    CString wide("\xc9\xe8\xd6\xc3"); // two code page 936 characters
    EXPECT_EQ(wide.GetLength(), 4);
}
