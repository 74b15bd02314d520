#include "project/JsonRead.h"

#include <QDebug>
#include <QJsonValue>
#include <QVariant>

namespace JsonRead {

int integer(const QJsonObject& object, const QString& key, int fallback)
{
    return object.value(key).toInt(fallback);
}

bool boolean(const QJsonObject& object, const QString& key, bool fallback)
{
    return object.value(key).toBool(fallback);
}

QString string(const QJsonObject& object, const QString& key, const QString& fallback)
{
    return object.value(key).toString(fallback);
}

double number(const QJsonObject& object, const QString& key, double fallback)
{
    return object.value(key).toDouble(fallback);
}

qint64 int64(const QJsonObject& object, const QString& key)
{
    return object.value(key).toVariant().toLongLong();
}

QRectF rectF(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return QRectF(number(o, QStringLiteral("x"), 0), number(o, QStringLiteral("y"), 0),
                  number(o, QStringLiteral("width"), 0), number(o, QStringLiteral("height"), 0));
}

QJsonObject toJson(const QRectF& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

QRect rect(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return QRect(integer(o, QStringLiteral("x"), 0), integer(o, QStringLiteral("y"), 0),
                 integer(o, QStringLiteral("width"), 0), integer(o, QStringLiteral("height"), 0));
}

QJsonObject toJson(const QRect& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

void timeSpan(const QJsonObject& object, const QString& startKey, const QString& endKey,
              const QString& what, qint64* start, qint64* end)
{
    *start = int64(object, startKey);
    *end = int64(object, endKey);
    if (*end < *start) {
        qWarning() << "工程文件中的时间段结束早于开始，已改用默认值:" << what << *start << *end;
        *start = 0;
        *end = 0;
    }
}

} // namespace JsonRead
