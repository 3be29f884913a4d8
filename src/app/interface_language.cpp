// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/interface_language.h"

#include "services/preferences.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {
// Loads the translation catalogues of one language and keeps the process-wide locale that goes
// with them. The locale lives in a function-local static, Spain's Spanish until an
// InterfaceLanguage changes it. The constructor installs the translators and sets the locale; the
// destructor undoes both, so nested objects must end in the reverse order of their creation.
QLocale& installed()
{
    static QLocale locale(QLocale::Spanish, QLocale::Spain);
    return locale;
}

QLocale localeOf(const QString& language)
{
    return language == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : QLocale(QLocale::Spanish, QLocale::Spain);
}
} // namespace

QStringList InterfaceLanguage::available()
{
    return {QString::fromLatin1(spanish), QStringLiteral("en")};
}

QString InterfaceLanguage::stored(const Preferences& preferences)
{
    const QString language = preferences.getString(QString::fromLatin1(key)).value_or(QString());
    return available().contains(language) ? language : QString::fromLatin1(spanish);
}

InterfaceLanguage::InterfaceLanguage(const QString& language)
    : m_previous(installed())
{
    const QLocale locale = localeOf(language);
    // Qt's own texts (the command line's help, dialogs, text fields' menus) from Qt's translations
    // where they are installed; then the few they lack, and the app's texts, from the resources.
    const std::pair<QString, QString> catalogues[] = {
        {QStringLiteral("qt"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
        {QStringLiteral("qt_extra"), QStringLiteral(":/i18n")},
        {QStringLiteral("quillora"), QStringLiteral(":/i18n")},
    };
    // Qt asks the translator installed last first, so the app's catalogue goes before qt_extra,
    // and that one before Qt's own.
    for (const auto& [name, folder] : catalogues) {
        auto translator = std::make_unique<QTranslator>();
        // The application keeps just a pointer, so an installed translator must stay owned here.
        // One that fails to load is dropped, and its texts show as written in the source.
        if (translator->load(locale, name, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator.get()))
            m_translators.push_back(std::move(translator));
    }
    installed() = locale;
}

InterfaceLanguage::~InterfaceLanguage()
{
    for (const auto& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    installed() = m_previous;
}

QLocale InterfaceLanguage::locale()
{
    return installed();
}
