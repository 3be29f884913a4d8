// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/catalog_answer.h"

#include <QCoreApplication>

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
        throw Failure(
            Failure::Kind::NoConnection,
            QCoreApplication::translate("CatalogAnswer", "No se pudo conectar con %1. Comprueba tu conexión.")
                .arg(server),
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
