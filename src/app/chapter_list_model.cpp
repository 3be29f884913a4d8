// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/chapter_list_model.h"

#include "app/reader_names.h"

void ChapterListModel::setChapters(const ChapterList& chapters)
{
    m_files.reset();
    m_places.spans.clear();
    resetRows(m_chapters, chapters);
    updateReaders();
}

void ChapterListModel::setChapters(const ChapterList& files, const InnerChapters& inner)
{
    m_files = files;
    m_places.spans = inner.spans;
    resetRows(m_chapters, inner.chapters);
    updateReaders();
}

void ChapterListModel::updateReaders()
{
    const QString text = bookReadersText(bookReaders(m_chapters));
    const bool vary = ::readersVary(m_chapters);
    if (text == m_readersText && vary == m_readersVary)
        return;
    m_readersText = text;
    m_readersVary = vary;
    emit readersChanged();
}

std::pair<int, InnerChapters::Position> ChapterListModel::placeOf(int index) const
{
    if (!m_files || index < 0 || index >= m_places.spans.size())
        return {index, InnerChapters::Position(0)};
    return {int(m_places.spans.at(index).file), m_places.spans.at(index).start};
}

int ChapterListModel::rowAt(int file, InnerChapters::Position position) const
{
    if (!m_files)
        return file >= 0 && file < m_chapters.size() ? file : -1;
    return int(m_places.indexAt(file, position));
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
    case ReadersTextRole:
        return chapterReadersText(chapter.readers);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChapterListModel::roleNames() const
{
    return {{ChapterIdRole, "chapterId"},       {TitleRole, "title"},
            {DurationSecsRole, "durationSecs"}, {SectionNumberRole, "sectionNumber"},
            {HasLocalPathRole, "hasLocalPath"}, {IndexRole, "index"},
            {ReadersTextRole, "readersText"}};
}
