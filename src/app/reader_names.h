// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter.h"

#include <QString>
#include <QStringList>

// The lines that say who reads a chapter and a book.

// "Leído por Ana Pérez", "Leído por Ana Pérez y Juan Gil", "Leído por A, B y C"; empty for nobody.
QString chapterReadersText(const QStringList& readers);

// Everyone who reads `chapters`, each once, in the order they first read.
QStringList bookReaders(const ChapterList& chapters);

// The book's line: "Leído por Tux" for a book one volunteer reads whole, "Lectores: A, B y C" for up
// to three, "Lectores: A, B, C y 4 más" beyond; empty when the chapters name nobody.
QString bookReadersText(const QStringList& readers);

// Whether the chapters are read by different volunteers, so that each row should say by whom; a
// book with one reader, or none named, says so once, on its page.
bool readersVary(const ChapterList& chapters);
