// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <exception>

// The one failure type of the app: a kind the code can tell apart, a Spanish message for the user
// and a technical detail for the log (the address, the JSON key, the file error behind it).
class Failure : public std::exception {
public:
    enum class Kind {
        NoConnection,    // the server could not be reached, or the connection dropped
        Timeout,         // the server stopped sending, or took too long in all
        Untrusted,       // the server's certificate could not be verified
        ServerStatus,    // the server answered with an error status
        MalformedAnswer, // an answer or a stored record that cannot be read
        FileSystem,      // a file or folder that cannot be read, written or removed
        NotFound,        // what was asked for is not there
        Database,        // the database refused a statement or could not be opened
        Playback,        // the audio engine could not load or play a source
        Cancelled,       // the service, the database or the load waited on went away first
        Other
    };

    Failure(Kind kind, QString message, QString detail = {});

    // A failure with its kind's usual message.
    static Failure of(Kind kind, QString detail);
    // The Spanish message a kind shows when its site has none of its own.
    static QString usualMessage(Kind kind);
    // Anything thrown, as a failure.
    static Failure from(const std::exception_ptr& error);

    Kind kind() const noexcept { return m_kind; }
    // For the user, in Spanish.
    const QString& message() const noexcept { return m_message; }
    // For the log.
    const QString& detail() const noexcept { return m_detail; }
    // Message and detail, for whoever catches a plain std::exception.
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
    QByteArray m_utf8;
};
