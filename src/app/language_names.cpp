// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/language_names.h"

#include <QCoreApplication>
#include <QHash>

namespace {
struct LanguageName {
    const char* english;
    // The ISO 639-2 codes the Internet Archive uses: the bibliographic form, and the terminology
    // form where the two differ.
    const char* codes[2];
    const char* spanish;
};

// Every language LibriVox publishes in more than a handful of books, and a few more.
const LanguageName languages[] = {
    {"spanish", {"spa"}, QT_TRANSLATE_NOOP("LanguageName", "Español")},
    {"english", {"eng"}, QT_TRANSLATE_NOOP("LanguageName", "Inglés")},
    {"french", {"fre", "fra"}, QT_TRANSLATE_NOOP("LanguageName", "Francés")},
    {"german", {"ger", "deu"}, QT_TRANSLATE_NOOP("LanguageName", "Alemán")},
    {"italian", {"ita"}, QT_TRANSLATE_NOOP("LanguageName", "Italiano")},
    {"portuguese", {"por"}, QT_TRANSLATE_NOOP("LanguageName", "Portugués")},
    {"latin", {"lat"}, QT_TRANSLATE_NOOP("LanguageName", "Latín")},
    {"multilingual", {"mul"}, QT_TRANSLATE_NOOP("LanguageName", "Multilingüe")},
    {"dutch", {"dut", "nld"}, QT_TRANSLATE_NOOP("LanguageName", "Neerlandés")},
    {"russian", {"rus"}, QT_TRANSLATE_NOOP("LanguageName", "Ruso")},
    {"polish", {"pol"}, QT_TRANSLATE_NOOP("LanguageName", "Polaco")},
    {"chinese", {"chi", "zho"}, QT_TRANSLATE_NOOP("LanguageName", "Chino")},
    {"japanese", {"jpn"}, QT_TRANSLATE_NOOP("LanguageName", "Japonés")},
    {"greek", {"gre", "ell"}, QT_TRANSLATE_NOOP("LanguageName", "Griego")},
    {"ancient greek", {"grc"}, QT_TRANSLATE_NOOP("LanguageName", "Griego antiguo")},
    {"hebrew", {"heb"}, QT_TRANSLATE_NOOP("LanguageName", "Hebreo")},
    {"arabic", {"ara"}, QT_TRANSLATE_NOOP("LanguageName", "Árabe")},
    {"catalan", {"cat"}, QT_TRANSLATE_NOOP("LanguageName", "Catalán")},
    {"galician", {"glg"}, QT_TRANSLATE_NOOP("LanguageName", "Gallego")},
    {"basque", {"baq", "eus"}, QT_TRANSLATE_NOOP("LanguageName", "Euskera")},
    {"esperanto", {"epo"}, QT_TRANSLATE_NOOP("LanguageName", "Esperanto")},
    {"swedish", {"swe"}, QT_TRANSLATE_NOOP("LanguageName", "Sueco")},
    {"danish", {"dan"}, QT_TRANSLATE_NOOP("LanguageName", "Danés")},
    {"norwegian", {"nor"}, QT_TRANSLATE_NOOP("LanguageName", "Noruego")},
    {"finnish", {"fin"}, QT_TRANSLATE_NOOP("LanguageName", "Finés")},
    {"hungarian", {"hun"}, QT_TRANSLATE_NOOP("LanguageName", "Húngaro")},
    {"czech", {"cze", "ces"}, QT_TRANSLATE_NOOP("LanguageName", "Checo")},
    {"romanian", {"rum", "ron"}, QT_TRANSLATE_NOOP("LanguageName", "Rumano")},
    {"bulgarian", {"bul"}, QT_TRANSLATE_NOOP("LanguageName", "Búlgaro")},
    {"ukrainian", {"ukr"}, QT_TRANSLATE_NOOP("LanguageName", "Ucraniano")},
    {"turkish", {"tur"}, QT_TRANSLATE_NOOP("LanguageName", "Turco")},
    {"tagalog", {"tgl"}, QT_TRANSLATE_NOOP("LanguageName", "Tagalo")},
    {"korean", {"kor"}, QT_TRANSLATE_NOOP("LanguageName", "Coreano")},
    {"hindi", {"hin"}, QT_TRANSLATE_NOOP("LanguageName", "Hindi")},
    {"welsh", {"wel", "cym"}, QT_TRANSLATE_NOOP("LanguageName", "Galés")},
    {"irish", {"gle"}, QT_TRANSLATE_NOOP("LanguageName", "Irlandés")},
    {"old english", {"ang"}, QT_TRANSLATE_NOOP("LanguageName", "Inglés antiguo")},
    {"middle english", {"enm"}, QT_TRANSLATE_NOOP("LanguageName", "Inglés medio")},
};

QHash<QString, QString> buildNames()
{
    QHash<QString, QString> names;
    for (const LanguageName& language : languages) {
        const QString spanish = QString::fromUtf8(language.spanish);
        names.insert(QString::fromLatin1(language.english), spanish);
        for (const char* code : language.codes) {
            if (code)
                names.insert(QString::fromLatin1(code), spanish);
        }
    }
    return names;
}
} // namespace

QString shownLanguageName(const QString& language)
{
    static const QHash<QString, QString> names = buildNames();
    const auto known = names.constFind(language.trimmed().toLower());
    return known == names.cend() ? language : QCoreApplication::translate("LanguageName", known->toUtf8());
}
