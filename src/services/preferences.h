// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

// The settings store (volume, boost and the like): an INI file read once into memory. Reads come from the
// in-memory copy, which every write changes at once; each write then replaces the file atomically.
class Preferences {
public:
    explicit Preferences(const QString& path);

    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    // Each write throws Failure when the file cannot be written.
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setDouble(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);
    // Removes every key with one write of the file.
    void remove(const QStringList& keys);

private:
    void write(const QString& key, const QVariant& value);
    void flush();

    mutable QSettings m_settings;
};
