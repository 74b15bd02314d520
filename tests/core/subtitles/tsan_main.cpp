// Entry point of the ThreadSanitizer build of the cue look-up test, which links the model's
// sources directly instead of the core library.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
