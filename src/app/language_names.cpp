// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/language_names.h"

#include <QHash>

namespace {
struct LanguageName {
    const char* english;
    // The ISO 639-2 codes the Internet Archive uses: the bibliographic form, and the terminology
    // form where the two differ.
    const char* codes[2];
    const char16_t* spanish;
};

// Every language LibriVox publishes in more than a handful of books, and a few more.
const LanguageName languages[] = {
    {"spanish", {"spa"}, u"Español"},
    {"english", {"eng"}, u"Inglés"},
    {"french", {"fre", "fra"}, u"Francés"},
    {"german", {"ger", "deu"}, u"Alemán"},
    {"italian", {"ita"}, u"Italiano"},
    {"portuguese", {"por"}, u"Portugués"},
    {"latin", {"lat"}, u"Latín"},
    {"multilingual", {"mul"}, u"Multilingüe"},
    {"dutch", {"dut", "nld"}, u"Neerlandés"},
    {"russian", {"rus"}, u"Ruso"},
    {"polish", {"pol"}, u"Polaco"},
    {"chinese", {"chi", "zho"}, u"Chino"},
    {"japanese", {"jpn"}, u"Japonés"},
    {"greek", {"gre", "ell"}, u"Griego"},
    {"ancient greek", {"grc"}, u"Griego antiguo"},
    {"hebrew", {"heb"}, u"Hebreo"},
    {"arabic", {"ara"}, u"Árabe"},
    {"catalan", {"cat"}, u"Catalán"},
    {"galician", {"glg"}, u"Gallego"},
    {"basque", {"baq", "eus"}, u"Euskera"},
    {"esperanto", {"epo"}, u"Esperanto"},
    {"swedish", {"swe"}, u"Sueco"},
    {"danish", {"dan"}, u"Danés"},
    {"norwegian", {"nor"}, u"Noruego"},
    {"finnish", {"fin"}, u"Finés"},
    {"hungarian", {"hun"}, u"Húngaro"},
    {"czech", {"cze", "ces"}, u"Checo"},
    {"romanian", {"rum", "ron"}, u"Rumano"},
    {"bulgarian", {"bul"}, u"Búlgaro"},
    {"ukrainian", {"ukr"}, u"Ucraniano"},
    {"turkish", {"tur"}, u"Turco"},
    {"tagalog", {"tgl"}, u"Tagalo"},
    {"korean", {"kor"}, u"Coreano"},
    {"hindi", {"hin"}, u"Hindi"},
    {"welsh", {"wel", "cym"}, u"Galés"},
    {"irish", {"gle"}, u"Irlandés"},
    {"old english", {"ang"}, u"Inglés antiguo"},
    {"middle english", {"enm"}, u"Inglés medio"},
};

QHash<QString, QString> buildNames()
{
    QHash<QString, QString> names;
    for (const LanguageName& language : languages) {
        const QString spanish = QString::fromUtf16(language.spanish);
        names.insert(QString::fromLatin1(language.english), spanish);
        for (const char* code : language.codes) {
            if (code)
                names.insert(QString::fromLatin1(code), spanish);
        }
    }
    return names;
}
} // namespace

QString spanishLanguageName(const QString& language)
{
    static const QHash<QString, QString> names = buildNames();
    return names.value(language.trimmed().toLower(), language);
}
