// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/graphics.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

bool platform::openGLIsSoftware()
{
    if (const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE"); !forced.isEmpty() && forced != "0")
        return true;
#if defined(Q_OS_LINUX)
    // Every hardware driver opens a device of the kernel's: a DRM node, or NVIDIA's own.
    const bool drm = !QDir(QStringLiteral("/dev/dri"))
                          .entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System)
                          .isEmpty();
    return !drm && !QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
#else
    return false;
#endif
}

void platform::chooseRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (openGLIsSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
