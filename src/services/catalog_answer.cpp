#include "services/catalog_answer.h"

#include "records/failure.h"
#include "records/json_fields.h"

namespace catalog_answer {

QCoro::Task<HttpResponse> get(HttpClient& http, QUrl url, QString server)
{
    try {
        co_return co_await http.get(std::move(url));
    } catch (const Failure& failure) {
        if (failure.kind() != Failure::Kind::NoConnection)
            throw;
        throw Failure(Failure::Kind::NoConnection,
                      QStringLiteral("No se pudo conectar con %1. Comprueba tu conexión.").arg(server),
                      failure.detail());
    }
}

Failure statusFailure(const QString& message, const QUrl& url)
{
    return Failure(Failure::Kind::ServerStatus, message, url.toString());
}

QByteArray baseText(const QUrl& baseUrl)
{
    QByteArray text = baseUrl.toEncoded();
    while (text.endsWith('/'))
        text.chop(1);
    return text;
}

QByteArray pathText(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool allowed = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                             (byte >= '0' && byte <= '9') || QByteArrayView("-._~!$&'()*+,;=:@/").contains(c);
        const bool escape = c == '%' && i + 2 < utf8.size() && isHex(utf8[i + 1]) && isHex(utf8[i + 2]);
        if (allowed || escape) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
    return out;
}

const nlohmann::json* optionalArray(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = json_fields::member(object, key);
    if (!value || value->is_null())
        return nullptr;
    if (!value->is_array())
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("\"%1\" debe ser una lista o null").arg(QString::fromUtf8(key)));
    return value;
}

const nlohmann::json& requireObject(const nlohmann::json& element, const char* listKey)
{
    if (!element.is_object())
        throw Failure::of(
            Failure::Kind::MalformedAnswer,
            QStringLiteral("cada elemento de \"%1\" debe ser un objeto").arg(QString::fromUtf8(listKey)));
    return element;
}

} // namespace catalog_answer
