// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/failure.h"

#include <QCoreApplication>

Failure::Failure(Kind kind, QString message, QString detail)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_detail(std::move(detail))
    , m_utf8((m_detail.isEmpty() ? m_message : m_message + QStringLiteral(" (") + m_detail + u')').toUtf8())
{}

Failure Failure::of(Kind kind, QString detail)
{
    return Failure(kind, usualMessage(kind), std::move(detail));
}

QString Failure::usualMessage(Kind kind)
{
    switch (kind) {
    case Kind::NoConnection:
        return QCoreApplication::translate("Failure",
                                           "No se pudo conectar con el servidor. Comprueba tu conexión.");
    case Kind::Timeout:
        return QCoreApplication::translate("Failure", "El servidor tardó demasiado en responder.");
    case Kind::Untrusted:
        return QCoreApplication::translate("Failure",
                                           "La conexión segura con el servidor no es de confianza.");
    case Kind::ServerStatus:
        return QCoreApplication::translate("Failure", "El servidor respondió con un error.");
    case Kind::MalformedAnswer:
        return QCoreApplication::translate("Failure",
                                           "Los datos no se pudieron leer: no tienen el formato esperado.");
    case Kind::FileSystem:
        return QCoreApplication::translate("Failure", "No se pudo guardar en el disco.");
    case Kind::NotFound:
        return QCoreApplication::translate("Failure", "No se encontró lo que se buscaba.");
    case Kind::Database:
        return QCoreApplication::translate("Failure",
                                           "No se pudieron leer o guardar los datos de la biblioteca.");
    case Kind::Playback:
        return QCoreApplication::translate("Failure", "No se pudo reproducir el audio.");
    case Kind::Cancelled:
        return QCoreApplication::translate("Failure", "La operación se interrumpió.");
    case Kind::Other:
        break;
    }
    return QCoreApplication::translate("Failure", "Algo salió mal.");
}

Failure Failure::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::exception& other) {
        return of(Kind::Other, QString::fromUtf8(other.what()));
    } catch (...) {
        return of(Kind::Other, {});
    }
}
