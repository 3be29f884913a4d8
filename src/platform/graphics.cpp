// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/graphics.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#if defined(QUILLORA_HAVE_XCB)
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace {

// Whether the app's X server lets OpenGL draw on a graphics device: Mesa's drivers need DRI3 or
// DRI2 for that (Xvfb, Xvnc and most remote servers have neither), NVIDIA's its own device. False
// off X.
bool xServerDrawsInSoftware()
{
#if defined(QUILLORA_HAVE_XCB)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || QFileInfo::exists(QStringLiteral("/dev/nvidiactl")))
        return false;
    for (const char* name : {"DRI3", "DRI2"}) {
        xcb_connection_t* connection = x11->connection();
        const xcb_query_extension_cookie_t cookie =
            xcb_query_extension(connection, uint16_t(std::strlen(name)), name);
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        const bool present = reply && reply->present;
        std::free(reply);
        if (present)
            return false;
    }
    return true;
#else
    return false;
#endif
}

} // namespace

bool platform::openGLIsSoftware()
{
    if (const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE"); !forced.isEmpty() && forced != "0")
        return true;
#if defined(Q_OS_LINUX)
    // Every hardware driver opens a device of the kernel's: a DRM node, or NVIDIA's own.
    const bool drm = !QDir(QStringLiteral("/dev/dri"))
                          .entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System)
                          .isEmpty();
    if (!drm && !QFileInfo::exists(QStringLiteral("/dev/nvidiactl")))
        return true;
#endif
    return xServerDrawsInSoftware();
}

void platform::chooseRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (openGLIsSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
