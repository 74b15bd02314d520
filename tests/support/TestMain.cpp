// GoogleTest main with a Qt application on the test X server, so tests can use signals,
// timers, screens and windows.
#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers no library is ever unloaded. A leak inside a library that was unloaded
// before exit (a GL driver that its loader closes with the display, say) is reported from
// "<unknown module>", which no suppression can name; kept loaded, its frames carry the
// library's name and the suppressions in lsan.supp hold. This definition takes the place of
// the C library's for every library of the process.
extern "C" __attribute__((visibility("default"), used)) int dlclose(void*)
{
    return 0;
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
