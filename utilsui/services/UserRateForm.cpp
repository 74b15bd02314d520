/*
 * Builds the address and the form body of a user rating; sending them is left to the caller.
 */
#include "services/UserRateForm.h"

#include <QList>
#include <QPair>
#include <QUrlQuery>

QUrl UserRateForm::address(const QString& server, const QString& productId)
{
    if (server.trimmed().isEmpty())
        return {};
    QUrl url(server.trimmed());
    // Replaces any path in the configured server, and setQuery does the same to its query.
    url.setPath(QStringLiteral("/product/index.php/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("a"), QStringLiteral("statistics"));
    query.addQueryItem(QStringLiteral("p_type"), QStringLiteral("m_Tollvane_user_rate"));
    query.addQueryItem(QStringLiteral("pid"), productId);
    url.setQuery(query);
    return url;
}

QString UserRateForm::feedback(const QString& text, const QString& mail)
{
    // Leaves space for the address and its brackets: a 20-character mail cuts the text to 477,
    // giving 499 in all. The mail itself is not shortened; from 497 characters on, no text is
    // left.
    const qsizetype room = std::max<qsizetype>(0, 497 - mail.size());
    QString result = text.left(room);
    if (!mail.isEmpty())
        result += QLatin1Char('(') + mail + QLatin1Char(')');
    return result;
}

QByteArray UserRateForm::body(int rate, const QString& text, const QString& mail,
                              const QString& userId, const QString& version)
{
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("uid"), userId},
        {QStringLiteral("version"), QStringLiteral("pro")},
        {QStringLiteral("number"), version},
        {QStringLiteral("rate"), QString::number(rate)},
        {QStringLiteral("feedback"), feedback(text, mail)},
        {QStringLiteral("product"), QStringLiteral("Tollvane_korvanta_mac")},
    };
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Encoding both sides keeps "&" and "=" in the feedback from splitting the form: "a&b" is
        // sent as "a%26b".
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}
