// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/mpv_client.h"

#include <QLibrary>
#include <QStringList>
#include <map>
#include <memory>

namespace {

// Finds a usable libmpv at run time and hands out a table of its functions. open() tries each
// candidate name in turn and takes the first library that loads, has every listed function and
// reports a client API of at least 1.0. MpvClient::load() keeps the outcome for each name, a
// failure included, so a name is tried once and its error is repeated on later calls.
struct Loaded {
    std::unique_ptr<MpvClient> client;
    // Empty when `client` is set; otherwise one reason for each candidate, joined with "; ".
    QString error;
};

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function, QString& missing)
{
    // The cast is unchecked: the type comes from the MpvClient member passed in, so the name and
    // the member must match at each call.
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        missing = QString::fromLatin1(name);
    return function;
}

Loaded open(const QString& file)
{
    // Debian 12 ships libmpv.so.2 (mpv 0.35); older systems libmpv.so.1; the unversioned name is
    // there only with the development files.
    QList<std::pair<QString, int>> candidates;
    if (file.isEmpty())
        candidates = {{QStringLiteral("mpv"), 2}, {QStringLiteral("mpv"), 1}, {QStringLiteral("mpv"), -1}};
    else
        candidates = {{file, -1}};
    QStringList failures;
    for (const auto& [name, version] : std::as_const(candidates)) {
        // Never unloaded: libmpv's threads may outlive every engine.
        QLibrary library;
        if (version < 0)
            library.setFileName(name);
        else
            library.setFileNameAndVersion(name, version);
        if (!library.load()) {
            failures << library.errorString();
            continue;
        }
        // A fresh table for each candidate, so no pointer into a rejected library is carried over
        // to the next.
        auto client = std::make_unique<MpvClient>();
        QString missing;
        // The chain stops at the first function that is absent, so `missing` names that one.
        if (resolve(library, "mpv_client_api_version", client->client_api_version, missing) &&
            resolve(library, "mpv_error_string", client->error_string, missing) &&
            resolve(library, "mpv_free_node_contents", client->free_node_contents, missing) &&
            resolve(library, "mpv_create", client->create, missing) &&
            resolve(library, "mpv_initialize", client->initialize, missing) &&
            resolve(library, "mpv_terminate_destroy", client->terminate_destroy, missing) &&
            resolve(library, "mpv_set_option", client->set_option, missing) &&
            resolve(library, "mpv_set_option_string", client->set_option_string, missing) &&
            resolve(library, "mpv_command", client->command, missing) &&
            resolve(library, "mpv_command_ret", client->command_ret, missing) &&
            resolve(library, "mpv_set_property", client->set_property, missing) &&
            resolve(library, "mpv_set_property_string", client->set_property_string, missing) &&
            resolve(library, "mpv_get_property", client->get_property, missing) &&
            resolve(library, "mpv_observe_property", client->observe_property, missing) &&
            resolve(library, "mpv_request_log_messages", client->request_log_messages, missing) &&
            resolve(library, "mpv_wait_event", client->wait_event, missing) &&
            resolve(library, "mpv_set_wakeup_callback", client->set_wakeup_callback, missing)) {
            // The structures the engine reads are those of this API generation.
            if (client->client_api_version() >> 16 >= 1)
                return {std::move(client), {}};
            // The major version sits above the low 16 bits: 2.1 is 0x20001, and shifted right by
            // 16 gives 2, while any 0.x gives 0 and ends here.
            missing = QStringLiteral("una versión de la API anterior a la 1.0");
        }
        failures << QStringLiteral("%1: falta %2").arg(library.fileName(), missing);
        // Nothing but the version query has been called in this library.
        library.unload();
    }
    return {nullptr, failures.join(QStringLiteral("; "))};
}

} // namespace

const MpvClient* MpvClient::load(const QString& library, QString* error)
{
    // Only ever used from the thread that owns the engines.
    static std::map<QString, Loaded> loaded;
    auto found = loaded.find(library);
    if (found == loaded.end())
        found = loaded.emplace(library, open(library)).first;
    if (error)
        *error = found->second.error;
    // The table belongs to the static map, which drops no entry, so callers may keep the pointer
    // but must not delete it.
    return found->second.client.get();
}
