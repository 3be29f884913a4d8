// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter.h"
#include "services/inner_chapters.h"

#include "app/counted_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

// A book's chapters for QML views. Each row exposes one chapter; durations and section numbers that
// the catalogue did not give read as -1.
class ChapterListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chapter lists come from the playback service and the chapter lookups")
    // Who reads the book, as its page says it ("Lectores: A, B, C y 2 más"); empty when nobody is named.
    Q_PROPERTY(QString readersText READ readersText NOTIFY readersChanged)
    // Whether the chapters have different readers, so that each row says its own.
    Q_PROPERTY(bool readersVary READ readersVary NOTIFY readersChanged)

public:
    enum Role {
        ChapterIdRole = Qt::UserRole + 1,
        TitleRole,
        DurationSecsRole,
        SectionNumberRole,
        HasLocalPathRole,
        IndexRole,
        ReadersTextRole,
    };

    using CountedListModel::CountedListModel;

    // Replaces every row.
    void setChapters(const ChapterList& chapters);
    // Replaces every row with the chapters of `files` as they are listened to, each row knowing where
    // it lies in its file.
    void setChapters(const ChapterList& files, const InnerChapters& inner);
    const ChapterList& chapters() const { return m_chapters; }
    // The files the rows were made of: the rows themselves unless they came with their places.
    const ChapterList& files() const { return m_files ? *m_files : m_chapters; }
    // Where the row at `index` starts: the index of its file in files() and the position in it.
    std::pair<int, InnerChapters::Position> placeOf(int index) const;
    // The row of the chapter that holds `position` of the file at `file`; -1 when there is none.
    int rowAt(int file, InnerChapters::Position position) const;

    QString readersText() const { return m_readersText; }
    bool readersVary() const { return m_readersVary; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void readersChanged();

private:
    void updateReaders();

    ChapterList m_chapters;
    std::optional<ChapterList> m_files;
    // Where each row lies in its file (its spans; no chapters).
    InnerChapters m_places;
    QString m_readersText;
    bool m_readersVary = false;
};
