#pragma once

#include <QString>
#include <exception>

// The one failure type of the services. Its text is what state holders show: for a service's own
// Spanish message it is "Exception: " + message; transport failures and malformed answers carry
// their own text unchanged.
class Failure : public std::exception {
public:
    explicit Failure(QString text);

    // A failure raised by a service with a Spanish message of its own.
    static Failure exception(const QString& message);

    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The text form of whatever a task threw, for state holders that show failures.
QString failureText(const std::exception_ptr& error);
