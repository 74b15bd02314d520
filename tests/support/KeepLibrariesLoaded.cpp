// Compiled into every test program (and the test helpers that load QML or GL).
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers no library is ever unloaded. A leak inside a library that was unloaded
// before exit (a GL driver that its loader closes with the display, a QML plug-in) is reported
// from "<unknown module>", which no suppression can name; kept loaded, its frames carry the
// library's name and the suppressions in lsan.supp hold. This definition takes the place of
// the C library's for every library of the process.
extern "C" __attribute__((visibility("default"), used)) int dlclose(void*)
{
    return 0;
}
#endif
