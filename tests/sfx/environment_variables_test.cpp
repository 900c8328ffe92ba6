// Environment variables in a destination: which text is a variable, what replaces it, and the
// two ways it fails.
#include "environment_variables.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>

namespace sfx {
namespace {

class EnvironmentVariables : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(::SetEnvironmentVariableA("VEXA_TEST_DIR", "C:\\base"));
        ASSERT_TRUE(::SetEnvironmentVariableA("VEXA_TEST_EMPTY", ""));
        ASSERT_TRUE(::SetEnvironmentVariableA("VEXA_TEST_UNSET", nullptr));
        ASSERT_TRUE(::SetEnvironmentVariableW(L"VEXA_TEST_WIDE", L"C:\\\u0141ukasz"));
    }
    void TearDown() override {
        ::SetEnvironmentVariableA("VEXA_TEST_DIR", nullptr);
        ::SetEnvironmentVariableA("VEXA_TEST_EMPTY", nullptr);
        ::SetEnvironmentVariableA("VEXA_TEST_WIDE", nullptr);
    }
};

TEST_F(EnvironmentVariables, ReplaceEachNameAndLeaveOtherPercentSignsAlone) {
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"%VEXA_TEST_DIR%\\App", L"C:\\base\\App"},
        {L"x%VEXA_TEST_DIR%%VEXA_TEST_DIR%", L"xC:\\baseC:\\base"},
        {L"%vexa_test_dir%", L"C:\\base"},  // names ignore case, as Windows does
        {L"%VEXA_TEST_EMPTY%sub", L"sub"},
        {L"C:\\100%", L"C:\\100%"},                      // no partner
        {L"a%%b", L"a%%b"},                              // empty name
        {L"50%%VEXA_TEST_DIR%", L"50%C:\\base"},         // the second sign opens a name
        {L"C:\\50%\\Q3 20%\\x", L"C:\\50%\\Q3 20%\\x"},  // a separator is no part of a name
        {L"", L""},
        // A value the ANSI code page cannot spell (a user's %TEMP% below "Łukasz") is kept.
        {L"%VEXA_TEST_WIDE%\\\u65e5\u672c", L"C:\\\u0141ukasz\\\u65e5\u672c"},
    };
    for (const auto& c : cases) {
        wchar_t out[256] = L"garbage";
        wchar_t unknown[64];
        EXPECT_EQ(ExpandEnvironmentVariables(c.text, out, 256, unknown, 64), Expansion::Done)
            << c.text;
        EXPECT_STREQ(out, c.expected) << c.text;
    }
}

TEST_F(EnvironmentVariables, NameTheFirstVariableThatIsNotSet) {
    for (const wchar_t* text :
         {L"%VEXA_TEST_UNSET%\\App", L"%VEXA_TEST_DIR%\\%VEXA_TEST_UNSET%\\x"}) {
        wchar_t out[256];
        wchar_t unknown[64];
        EXPECT_EQ(ExpandEnvironmentVariables(text, out, 256, unknown, 64),
                  Expansion::UnknownVariable)
            << text;
        EXPECT_STREQ(unknown, L"VEXA_TEST_UNSET") << text;
    }
}

TEST_F(EnvironmentVariables, RefuseAResultThatDoesNotFit) {
    ASSERT_TRUE(::SetEnvironmentVariableA("VEXA_TEST_DIR", std::string(250, 'd').c_str()));
    wchar_t out[256];
    wchar_t unknown[64];
    EXPECT_EQ(ExpandEnvironmentVariables(L"%VEXA_TEST_DIR%\\1234", out, 256, unknown, 64),
              Expansion::Done);
    EXPECT_EQ(std::wcslen(out), 255u);
    EXPECT_EQ(ExpandEnvironmentVariables(L"%VEXA_TEST_DIR%\\12345", out, 256, unknown, 64),
              Expansion::TooLong);
    // The value alone too long, and text after a value that just fits.
    EXPECT_EQ(ExpandEnvironmentVariables(L"xxxxxx%VEXA_TEST_DIR%", out, 256, unknown, 64),
              Expansion::TooLong);
    EXPECT_EQ(ExpandEnvironmentVariables(L"12345%VEXA_TEST_DIR%", out, 256, unknown, 64),
              Expansion::Done);
}

}  // namespace
}  // namespace sfx
