// This program adds a few files to the built-in background folder through its own resources,
// to show how the listing filters and orders names.
#include "sources/BuiltinBackgrounds.h"

#include <gtest/gtest.h>

TEST(BuiltinBackgroundNames, PicturesOfAnyLetterCaseSortedAsPlainText)
{
    const QStringList names = builtinBackgroundFileNames();
    EXPECT_EQ(names.size(), 34 + 3);
    EXPECT_EQ(names.first(), QStringLiteral("1.jpg"));
    EXPECT_EQ(names.mid(names.size() - 4),
              (QStringList {QStringLiteral("9.jpg"), QStringLiteral("B.png"), QStringLiteral("X.JPG"),
                            QStringLiteral("a.png")}));
    EXPECT_FALSE(names.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(names.count(QStringLiteral("5.jpg")), 1); // the nested folder is not entered
}
