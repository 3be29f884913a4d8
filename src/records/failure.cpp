#include "records/failure.h"

Failure::Failure(QString text)
    : m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{}

Failure::Failure(Kind kind, QString message, QString detail)
    : m_kind(kind)
    , m_text(std::move(message))
    , m_detail(std::move(detail))
    , m_utf8(m_text.toUtf8())
{}

Failure Failure::exception(const QString& message)
{
    return Failure(QStringLiteral("Exception: ") + message);
}

Failure Failure::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::exception& other) {
        return Failure(Kind::Other, QStringLiteral("Algo salió mal."), QString::fromUtf8(other.what()));
    } catch (...) {
        return Failure(Kind::Other, QStringLiteral("Algo salió mal."));
    }
}

QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.text();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Error desconocido");
    }
}
