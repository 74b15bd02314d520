// The in-memory image provider: id parsing, scaling, caches and the process-wide instance.
#include "sources/KorvantaImageProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One flat colour lets a single pixel tell which image came back, even after scaling.
QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// What a request answers: the image and the reported size.
struct Answer
{
    QImage image;
    QSize size;
};

// The size starts as (-5, -5), a value no answer should contain, so a reported (0, 0) proves that
// the provider wrote it.
Answer request(KorvantaImageProvider& provider, const QString& id, QSize requested = QSize())
{
    Answer answer;
    answer.size = QSize(-5, -5);
    answer.image = provider.requestImage(id, &answer.size, requested);
    return answer;
}

} // namespace

TEST(KorvantaImageProvider, ParsesIds)
{
    using Kind = KorvantaImageProvider::RequestKind;
    // Window ids use the full signed 64-bit range, up to 9223372036854775807. A process name is
    // everything after the first slash, further slashes included, and may be empty without making
    // the id invalid. Prefixes are case-sensitive, and a number with a space in it or no digits at
    // all is refused.
    const struct {
        const char* id;
        Kind kind;
        qint64 windowId;
        QString name;
    } cases[] = {
        {"thumbnail/42", Kind::Thumbnail, 42, {}},
        {"thumbnail/-7", Kind::Thumbnail, -7, {}},
        {"icon/9223372036854775807", Kind::Icon, 9223372036854775807LL, {}},
        {"process/a/b", Kind::ProcessIcon, 0, QStringLiteral("a/b")},
        {"process/", Kind::ProcessIcon, 0, QString()},
        {"thumbnail/abc", Kind::Invalid, 0, {}},
        {"thumbnail/", Kind::Invalid, 0, {}},
        {"Thumbnail/42", Kind::Invalid, 0, {}},
        {"icon/4 2", Kind::Invalid, 0, {}},
        {"/42", Kind::Invalid, 0, {}},
        {"42", Kind::Invalid, 0, {}},
        {"icon", Kind::Invalid, 0, {}},
        {"", Kind::Invalid, 0, {}},
        {"other/1", Kind::Invalid, 0, {}},
    };
    for (const auto& c : cases) {
        const KorvantaImageProvider::ParsedId parsed = KorvantaImageProvider::parseId(QString::fromUtf8(c.id));
        EXPECT_EQ(parsed.kind, c.kind) << c.id;
        EXPECT_EQ(parsed.windowId, c.windowId) << c.id;
        EXPECT_EQ(parsed.processName, c.name) << c.id;
    }
}

TEST(KorvantaImageProvider, ScalesToFitOnlyForAPositiveRequestedSize)
{
    KorvantaImageProvider provider;
    provider.updateThumbnail(42, filled(400, 300, Qt::red));

    // 400x300 fitted into 24x24 keeps its 4:3 shape: the width becomes 24 and the height 24 * 300
    // / 400 = 18. The reported size stays that of the stored image.
    Answer answer = request(provider, QStringLiteral("thumbnail/42"), QSize(24, 24));
    EXPECT_EQ(answer.image.size(), QSize(24, 18));
    EXPECT_EQ(answer.size, QSize(400, 300));
    EXPECT_EQ(answer.image.pixelColor(12, 9), QColor(Qt::red));

    // Fitting also enlarges: 800 wide gives a height of 600.
    EXPECT_EQ(request(provider, QStringLiteral("thumbnail/42"), QSize(800, 800)).image.size(), QSize(800, 600));
    // One side that is zero or negative is enough to turn scaling off; QSize() is (-1, -1).
    for (const QSize requested : {QSize(0, 24), QSize(24, 0), QSize(-1, -1), QSize()})
        EXPECT_EQ(request(provider, QStringLiteral("thumbnail/42"), requested).image.size(), QSize(400, 300));
}

TEST(KorvantaImageProvider, CachesAreIndependentAndMissesAnswerAlike)
{
    KorvantaImageProvider provider;
    provider.updateThumbnail(42, filled(40, 30, Qt::red));
    provider.updateIcon(7, filled(16, 16, Qt::green));
    // A second update for the same id replaces the first image, so blue is expected below.
    provider.updateIcon(7, filled(32, 32, Qt::blue));
    // Storing a null image must behave like having none; icon/8 is among the misses below.
    provider.updateIcon(8, QImage());
    // Removing an id that was not stored must leave icon 7 alone.
    provider.removeIcon(12345);

    EXPECT_EQ(request(provider, QStringLiteral("icon/7")).image.pixelColor(0, 0), QColor(Qt::blue));
    // The first two ids exist in the other cache, which shows that windows and icons do not share
    // entries. Unknown and malformed ids must give the same answer.
    for (const char* miss : {"icon/42", "thumbnail/7", "icon/8", "process/", "process/Mail", "thumbnail/abc", "nonsense"}) {
        const Answer answer = request(provider, QString::fromLatin1(miss));
        EXPECT_TRUE(answer.image.isNull()) << miss;
        EXPECT_EQ(answer.size, QSize(0, 0)) << miss;
    }
    // No size pointer is fine too.
    EXPECT_TRUE(provider.requestImage(QStringLiteral("icon/42"), nullptr, QSize()).isNull());

    provider.removeThumbnail(42);
    EXPECT_TRUE(request(provider, QStringLiteral("thumbnail/42")).image.isNull());
    // Put back so that clear() has something to empty in both caches.
    provider.updateThumbnail(42, filled(40, 30, Qt::red));
    provider.clear();
    EXPECT_TRUE(request(provider, QStringLiteral("thumbnail/42")).image.isNull());
    EXPECT_TRUE(request(provider, QStringLiteral("icon/7")).image.isNull());
}

TEST(KorvantaImageProvider, InstanceIsTheLatestLiveProvider)
{
    // Holds as long as no provider from an earlier test is still alive.
    EXPECT_EQ(KorvantaImageProvider::instance(), nullptr);
    auto first = std::make_unique<KorvantaImageProvider>();
    EXPECT_EQ(KorvantaImageProvider::instance(), first.get());
    auto second = std::make_unique<KorvantaImageProvider>();
    EXPECT_EQ(KorvantaImageProvider::instance(), second.get());
    // The replaced provider going away must not unregister the one that replaced it.
    first.reset();
    EXPECT_EQ(KorvantaImageProvider::instance(), second.get());
    second.reset();
    EXPECT_EQ(KorvantaImageProvider::instance(), nullptr);
    // Registration must work again after the instance has fallen back to null.
    KorvantaImageProvider third;
    EXPECT_EQ(KorvantaImageProvider::instance(), &third);
}
