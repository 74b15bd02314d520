// Compiled into the programs (not the test programs) in sanitizer builds. The suite runs them
// for their windows and flows; at exit Qt's plug-ins leave allocations behind, some in modules
// already unmapped that no suppression can name. Memory errors and undefined behaviour are
// still reported; leaks are checked in the test programs, which run the same code in-process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off()
{
    return 1;
}
#endif
