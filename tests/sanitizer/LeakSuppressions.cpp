// LeakSanitizer's suppressions and AddressSanitizer's default options for the
// test programs of the sanitizer build, each with its reason.
extern "C" const char* __lsan_default_suppressions()
{
    // fontconfig (2.14) keeps parts of its parsed configuration where LeakSanitizer
    // does not follow them: a program that only calls FcInit() is reported to leak
    // 288 bytes, which FcFini() frees. Windows that draw text keep fontconfig's
    // configuration to the end of the process, as fontconfig intends. Without frame
    // pointers in the library, the report names only the library.
    return "leak:libfontconfig.so\n";
}

extern "C" const char* __asan_default_options()
{
    // clang 14's runtime misreads the dynamic TLS blocks glibc 2.36 hands out
    // through __tls_get_addr (Mesa's driver, loaded at run time, uses them): a
    // GL test can end with "Tracer caught signal 11" when the leak check walks a
    // block of a nonsense range. Without the interception the blocks are not
    // walked; every test still passes its leak check.
    return "intercept_tls_get_addr=0";
}
