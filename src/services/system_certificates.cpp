// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/system_certificates.h"

#include <QFileInfo>

QString systemCaBundle()
{
    // OpenSSL's own override first, then where the common distributions keep the bundle.
    const QString chosen = qEnvironmentVariable("SSL_CERT_FILE");
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile())
        return chosen;
    for (const char* path : {"/etc/ssl/certs/ca-certificates.crt",                // Debian, Ubuntu, Arch
                             "/etc/pki/tls/certs/ca-bundle.crt",                  // Fedora, RHEL
                             "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", // RHEL, CentOS
                             "/etc/ssl/ca-bundle.pem",                            // openSUSE
                             "/etc/ssl/cert.pem"})                                // Alpine, BSDs
        if (QFileInfo(QLatin1String(path)).isFile())
            return QLatin1String(path);
    return QString();
}
