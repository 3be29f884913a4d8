// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <mpv/client.h>

// The part of libmpv's client API the audio engine calls, resolved from the library at run time.
// The app is not linked to libmpv: loading it (and the hundreds of libraries it pulls in) waits for
// the first source to play, off the app's start.
struct MpvClient {
    decltype(&mpv_client_api_version) client_api_version;
    decltype(&mpv_error_string) error_string;
    decltype(&mpv_free_node_contents) free_node_contents;
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminate_destroy;
    decltype(&mpv_set_option) set_option;
    decltype(&mpv_set_option_string) set_option_string;
    decltype(&mpv_command) command;
    decltype(&mpv_command_ret) command_ret;
    decltype(&mpv_set_property) set_property;
    decltype(&mpv_set_property_string) set_property_string;
    decltype(&mpv_get_property) get_property;
    decltype(&mpv_observe_property) observe_property;
    decltype(&mpv_request_log_messages) request_log_messages;
    decltype(&mpv_wait_event) wait_event;
    decltype(&mpv_set_wakeup_callback) set_wakeup_callback;

    // The client API of `library` (a file name or path), or, when empty, of the system's libmpv by
    // its sonames. Loaded once per library and kept for the run; null when the library cannot be
    // loaded or lacks a function, with the reason in `error`.
    static const MpvClient* load(const QString& library, QString* error);
};
