// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"
#include "services/http_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

// Fetching and reading helpers shared by the two catalogue clients.
namespace catalog_answer {

// GET through `http`; a connection that fails is worded for the catalogue it was to, named by
// `server` as in "No se pudo conectar con el catálogo".
QCoro::Task<HttpResponse> get(HttpClient& http, QUrl url, QString server);

// A status other than 200, with the client's own message ("Error al cargar capítulos: 503").
Failure statusFailure(const QString& message, const QUrl& url);

// The base address as encoded URL text without a trailing "/", ready for a path to be appended.
QByteArray baseText(const QUrl& baseUrl);

// The array under `key`: nullptr when the key is missing or null; any other kind than an array
// fails the whole answer.
const nlohmann::json* optionalArray(const nlohmann::json& object, const char* key);

// An element of a list that must be an object; anything else fails the whole answer.
const nlohmann::json& requireObject(const nlohmann::json& element, const char* listKey);

} // namespace catalog_answer
