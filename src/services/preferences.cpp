// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/preferences.h"

#include "records/failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// QSettings guards each write with "<file>.lock": it creates the file, locks it, then writes its
// owner's identity into it. A process killed before that last step leaves an empty lock that
// QSettings takes for a live one until it is 30 s old, stalling every write meanwhile. An empty lock
// that no process holds is such a leftover.
void removeAbandonedLock(const QString& path)
{
    const QString lockPath = path + QStringLiteral(".lock");
#ifdef Q_OS_WIN
    // A live writer holds the lock open without sharing deletion, so removal fails while it runs.
    if (QFileInfo(lockPath).size() == 0)
        QFile::remove(lockPath);
#else
    const QByteArray encoded = QFile::encodeName(lockPath);
    const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(encoded.constData());
    ::close(fd);
#endif
}

} // namespace

Preferences::Preferences(const QString& path)
    : m_settings(path, QSettings::IniFormat)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    removeAbandonedLock(path);
}

std::optional<QString> Preferences::getString(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const
{
    if (!m_settings.contains(key))
        return std::nullopt;
    // An empty list is stored as an invalid value, which reads back as no elements.
    return m_settings.value(key).toStringList();
}

std::optional<double> Preferences::getDouble(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return value.isValid() && ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<bool> Preferences::getBool(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

bool Preferences::contains(const QString& key) const
{
    return m_settings.contains(key);
}

QStringList Preferences::keys() const
{
    return m_settings.allKeys();
}

void Preferences::setString(const QString& key, const QString& value)
{
    write(key, value);
}

void Preferences::setStringList(const QString& key, const QStringList& value)
{
    write(key, value);
}

void Preferences::setDouble(const QString& key, double value)
{
    write(key, value);
}

void Preferences::setBool(const QString& key, bool value)
{
    write(key, value);
}

void Preferences::remove(const QString& key)
{
    m_settings.remove(key);
    flush();
}

void Preferences::remove(const QStringList& keys)
{
    for (const QString& key : keys)
        m_settings.remove(key);
    flush();
}

void Preferences::write(const QString& key, const QVariant& value)
{
    m_settings.setValue(key, value);
    flush();
}

void Preferences::flush()
{
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        throw Failure(
            Failure::Kind::FileSystem,
            QCoreApplication::translate("Preferences", "No se pudieron guardar las preferencias."),
            QStringLiteral("no se pudieron guardar las preferencias en %1").arg(m_settings.fileName()));
}
