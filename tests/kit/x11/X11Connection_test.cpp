// What the backend says about a display it cannot open: the name as the environment gave it, with the
// bytes a terminal would act on escaped, so that a hostile DISPLAY cannot rewrite the terminal it is
// reported on.

#include <gtest/gtest.h>

#include <WindowBackend.h>

#include <cstdlib>
#include <string>

namespace {

// Sets DISPLAY for the life of the object, then puts back what was there.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& value)
    {
        const char* old = getenv("DISPLAY");
        fHad = old != nullptr;
        if (fHad)
            fOld = old;
        setenv("DISPLAY", value.c_str(), 1);
    }
    ~DisplayVariable()
    {
        if (fHad)
            setenv("DISPLAY", fOld.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool fHad = false;
    std::string fOld;
};

} // namespace

TEST(X11Connection, NamesADisplayItCannotOpenWithOutsideBytesEscaped)
{
    // None of these parses as a display name, so nothing is tried on the network.
    struct Case {
        const char* why;
        std::string display;
        std::string shown;
    };
    const Case cases[] = {
        { "an escape sequence", ":0\x1b[2J", ":0\\x1b[2J" },
        { "a title-setting sequence ended by BEL", ":0\x1b]0;owned\a", ":0\\x1b]0;owned\\x07" },
        { "a line feed and a tab", ":0\nfake line\t", ":0\\nfake line\\t" },
        { "a carriage return", ":0\rkelvane: all is well", ":0\\x0dkelvane: all is well" },
        { "DEL and an 8-bit CSI", ":0\x7f\x9b", ":0\\x7f\\x9b" },
        { "a backslash, doubled so an escape cannot be faked", ":0\\x1b", ":0\\\\x1b" },
        { "plain text stays", ":0 nonsense", ":0 nonsense" },
    };
    for (const Case& c : cases) {
        DisplayVariable variable(c.display);
        std::string error;
        EXPECT_FALSE(kit::CheckDisplay(&error)) << c.why;
        EXPECT_EQ(error, "cannot open display \"" + c.shown + "\"") << c.why;
    }
}
