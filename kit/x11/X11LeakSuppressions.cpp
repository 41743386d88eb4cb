// LeakSanitizer asks this for the leaks it should not report. fontconfig's configuration parser loses a
// block or two once per process (inside FcInit, reached through Xft); nothing the kit can free.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Nor should it list, at every exit, that it passed those over: a copy that ends at once because another one
// runs must end as quietly under the sanitizers as without them.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
