#include "app/chapter_list_model.h"

void ChapterListModel::setChapters(const ChapterList& chapters)
{
    resetRows(m_chapters, chapters);
}

int ChapterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_chapters.size());
}

QVariant ChapterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_chapters.size())
        return {};
    const Chapter& chapter = m_chapters.at(index.row());
    switch (role) {
    case ChapterIdRole:
        return chapter.id;
    case TitleRole:
        return chapter.title;
    case DurationSecsRole:
        return chapter.durationSecs.value_or(-1);
    case SectionNumberRole:
        return chapter.sectionNumber.value_or(-1);
    case HasLocalPathRole:
        return chapter.localPath.has_value();
    case IndexRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChapterListModel::roleNames() const
{
    return {{ChapterIdRole, "chapterId"},       {TitleRole, "title"},
            {DurationSecsRole, "durationSecs"}, {SectionNumberRole, "sectionNumber"},
            {HasLocalPathRole, "hasLocalPath"}, {IndexRole, "index"}};
}
