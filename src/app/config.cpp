// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString appFolder = QStringLiteral("Quillora");
const QString preferencesFile = QStringLiteral("preferences.ini");

// Earlier versions named an organisation too, which doubled the app's folder ("…/Quillora/Quillora")
// and kept the preferences among the data. Each entry found there moves to where it now belongs, unless
// something of that name is there already; the old folder goes once empty.
void moveEarlierFolder(const QString& earlier, const QString& dataDir, const QString& preferencesPath)
{
    QDir old(earlier);
    if (!old.exists())
        return;
    for (const QString& name : old.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = name == preferencesFile ? preferencesPath : QDir(dataDir).filePath(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFileInfo::exists(target))
            QFile::rename(old.filePath(name), target);
    }
    QDir().rmdir(earlier);
}

QUrl urlOr(const QProcessEnvironment& environment, const char* name, const char* fallback)
{
    const QString value = environment.value(QString::fromLatin1(name));
    return QUrl(value.isEmpty() ? QString::fromLatin1(fallback) : value);
}
} // namespace

Config Config::fromEnvironment(const QProcessEnvironment& environment)
{
    const QString dataOverride = environment.value(QStringLiteral("QUILLORA_DATA_DIR"));
    Config config;
    if (!dataOverride.isEmpty()) {
        config = underRoot(dataOverride, QUrl(), QUrl());
        config.exportDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    } else {
        // Named here rather than through the application's name, so that the folders stay the same
        // whatever the process is called.
        const QString data =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(appFolder);
        const QString settings =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(appFolder);
        config.databasesDir = QDir(data).filePath(QStringLiteral("databases"));
        config.documentsDir = QDir(data).filePath(QStringLiteral("documents"));
        config.preferencesPath = QDir(settings).filePath(preferencesFile);
        config.cacheDir =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(appFolder);
        config.exportDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        moveEarlierFolder(QDir(data).filePath(appFolder), data, config.preferencesPath);
        // What of the earlier cache could not move is only a cache: fetched again when needed.
        const QString earlierCache = QDir(config.cacheDir).filePath(appFolder);
        moveEarlierFolder(earlierCache, config.cacheDir, config.preferencesPath);
        QDir(earlierCache).removeRecursively();
    }
    config.librivoxBaseUrl = urlOr(environment, "QUILLORA_LIBRIVOX_URL", "https://librivox.org");
    config.archiveBaseUrl = urlOr(environment, "QUILLORA_ARCHIVE_URL", "https://archive.org");
    config.audioOutput = environment.value(QStringLiteral("QUILLORA_AUDIO_OUTPUT"));
    config.environment = environment;
    return config;
}

Config Config::underRoot(const QString& root, const QUrl& librivoxBaseUrl, const QUrl& archiveBaseUrl)
{
    const QDir dir(root);
    Config config;
    config.librivoxBaseUrl = librivoxBaseUrl;
    config.archiveBaseUrl = archiveBaseUrl;
    config.databasesDir = dir.filePath(QStringLiteral("databases"));
    config.documentsDir = dir.filePath(QStringLiteral("documents"));
    config.preferencesPath = dir.filePath(QStringLiteral("preferences.ini"));
    config.cacheDir = dir.filePath(QStringLiteral("cache"));
    config.exportDir = dir.filePath(QStringLiteral("exports"));
    return config;
}
