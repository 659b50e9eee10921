// LeakSanitizer's suppressions for the test programs of the sanitizer build, each
// with its reason.
extern "C" const char* __lsan_default_suppressions()
{
    // fontconfig (2.14) keeps parts of its parsed configuration where LeakSanitizer
    // does not follow them: a program that only calls FcInit() is reported to leak
    // 288 bytes, which FcFini() frees. Windows that draw text keep fontconfig's
    // configuration to the end of the process, as fontconfig intends. Without frame
    // pointers in the library, the report names only the library.
    return "leak:libfontconfig.so\n";
}
