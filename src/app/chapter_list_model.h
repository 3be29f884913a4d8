#pragma once

#include "records/chapter.h"

#include "app/counted_list_model.h"

#include <QtQml/qqmlregistration.h>

// A book's chapters for QML views. Each row exposes one chapter; durations and section numbers that
// the catalogue did not give read as -1.
class ChapterListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chapter lists come from the playback service and the chapter lookups")

public:
    enum Role {
        ChapterIdRole = Qt::UserRole + 1,
        TitleRole,
        DurationSecsRole,
        SectionNumberRole,
        HasLocalPathRole,
        IndexRole,
    };

    using CountedListModel::CountedListModel;

    // Replaces every row.
    void setChapters(const ChapterList& chapters);
    const ChapterList& chapters() const { return m_chapters; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    ChapterList m_chapters;
};
