#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The user-rating web form: its address and its url-encoded body.
class UserRateForm
{
public:
    UserRateForm() = delete;

    // "<server>/product/index.php/?a=statistics&p_type=m_Tollvane_user_rate&pid=<productId>";
    // invalid when no server is set.
    static QUrl address(const QString& server, const QString& productId);
    // The feedback with the address in parentheses, both within 497 characters.
    static QString feedback(const QString& text, const QString& mail);
    // Every key and value percent-encoded ("+" too, so a form decoder does not read a blank).
    static QByteArray body(int rate, const QString& text, const QString& mail,
                           const QString& userId, const QString& version);
};
