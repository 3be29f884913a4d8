// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <vector>

class Preferences;

// The language the interface speaks: the app's catalogue and Qt's own for it, installed for the
// process while this object lives, and the locale numbers and dates are written in. Spanish unless the
// user chose another in the settings; the choice takes effect at the next start.
class InterfaceLanguage {
public:
    // The preferences key of the user's choice, and the languages there are catalogues for.
    static constexpr const char* key = "interface_language";
    static constexpr const char* spanish = "es";
    static QStringList available();

    // The stored choice, Spanish where none (or an unknown one) is stored.
    static QString stored(const Preferences& preferences);

    // Installs the catalogues of `language` (one of available()).
    explicit InterfaceLanguage(const QString& language);
    ~InterfaceLanguage();
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    // The locale of the language installed now (Spain's Spanish when none is).
    static QLocale locale();

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QLocale m_previous;
};
