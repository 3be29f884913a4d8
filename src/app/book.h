// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/format.h"
#include "app/language_names.h"
#include "records/audiobook.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// A book record as QML sees it. Two handles are the same book exactly when they hold the same record.
class Book {
    Q_GADGET
    QML_VALUE_TYPE(book)
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString author READ author)
    Q_PROPERTY(bool hasAuthor READ hasAuthor)
    Q_PROPERTY(QString description READ description)
    Q_PROPERTY(QString language READ language)
    Q_PROPERTY(bool hasLanguage READ hasLanguage)
    Q_PROPERTY(QString languageName READ languageName)
    Q_PROPERTY(QString coverUrl READ coverUrl)
    Q_PROPERTY(bool hasCover READ hasCover)
    Q_PROPERTY(QString totalTimeFormatted READ totalTimeFormatted)
    Q_PROPERTY(bool hasTotalTimeFormatted READ hasTotalTimeFormatted)
    Q_PROPERTY(QString durationText READ durationText)
    Q_PROPERTY(bool hasDuration READ hasDuration)
    Q_PROPERTY(bool isLocal READ isLocal)
    Q_PROPERTY(QString webPage READ webPage)

public:
    Book() = default;
    explicit Book(AudiobookPtr record)
        : m_record(std::move(record))
    {}

    const AudiobookPtr& record() const { return m_record; }

    bool valid() const { return bool(m_record); }
    QString id() const { return m_record ? m_record->id : QString(); }
    QString title() const { return m_record ? m_record->title : QString(); }
    QString author() const { return textOf(&Audiobook::author); }
    bool hasAuthor() const { return m_record && m_record->author.has_value(); }
    QString description() const { return textOf(&Audiobook::description); }
    QString language() const { return textOf(&Audiobook::language); }
    bool hasLanguage() const { return m_record && m_record->language.has_value(); }
    // The language as the screens name it, in Spanish.
    QString languageName() const { return shownLanguageName(language()); }
    QString coverUrl() const { return textOf(&Audiobook::coverUrl); }
    bool hasCover() const { return m_record && m_record->coverUrl.has_value(); }
    QString totalTimeFormatted() const { return textOf(&Audiobook::totalTimeFormatted); }
    bool hasTotalTimeFormatted() const { return m_record && m_record->totalTimeFormatted.has_value(); }
    // The catalogue's own text of the total time, else the total seconds written the same way. A
    // catalogue text that is no length gives way to the seconds; a device book's text is its file
    // count.
    QString durationText() const
    {
        if (hasShownText())
            return totalTimeFormatted();
        return hasSeconds() ? formatClockDuration(*m_record->totalTimeSecs) : QString();
    }
    bool hasDuration() const { return hasShownText() || hasSeconds(); }
    bool isLocal() const { return m_record && m_record->isLocal(); }
    // The book's page on the web: its LibriVox page, else its Internet Archive item's; empty when it
    // has neither.
    QString webPage() const;

    Q_INVOKABLE bool same(const Book& other) const { return m_record == other.m_record; }

    bool operator==(const Book& other) const { return m_record == other.m_record; }

private:
    bool hasShownText() const
    {
        return hasTotalTimeFormatted() &&
               (m_record->isLocal() || isClockDurationText(*m_record->totalTimeFormatted));
    }
    bool hasSeconds() const { return m_record && m_record->totalTimeSecs.value_or(0) >= 1; }

    QString textOf(std::optional<QString> Audiobook::*field) const
    {
        return m_record ? ((*m_record).*field).value_or(QString()) : QString();
    }

    AudiobookPtr m_record;
};
