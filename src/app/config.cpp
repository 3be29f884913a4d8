#include "app/config.h"

#include <QDir>
#include <QStandardPaths>

namespace {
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
    } else {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        config.databasesDir = QDir(data).filePath(QStringLiteral("databases"));
        config.documentsDir = QDir(data).filePath(QStringLiteral("documents"));
        config.preferencesPath = QDir(data).filePath(QStringLiteral("preferences.ini"));
        config.cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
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
    return config;
}
