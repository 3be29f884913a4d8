#pragma once

#include <QString>
#include <exception>

// The one failure type of the services. Its text is what state holders show: for a service's own
// Spanish message it is "Exception: " + message; transport failures and malformed answers carry
// their own text unchanged.
class Failure : public std::exception {
public:
    enum class Kind {
        NoConnection,
        Timeout,
        ServerStatus,
        MalformedAnswer,
        FileSystem,
        NotFound,
        Database,
        Playback,
        Cancelled,
        Other
    };

    explicit Failure(QString text);
    Failure(Kind kind, QString message, QString detail = {});

    // A failure raised by a service with a Spanish message of its own.
    static Failure exception(const QString& message);
    // Anything thrown, as a failure.
    static Failure from(const std::exception_ptr& error);

    Kind kind() const noexcept { return m_kind; }
    // For the user, in Spanish.
    const QString& message() const noexcept { return m_text; }
    // For the log.
    const QString& detail() const noexcept { return m_detail; }
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind = Kind::Other;
    QString m_text;
    QString m_detail;
    QByteArray m_utf8;
};

// The text form of whatever a task threw, for state holders that show failures.
QString failureText(const std::exception_ptr& error);
