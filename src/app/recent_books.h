// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book_list_model.h"

#include <QCoroTask>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class CatalogNotifier;

// QML: RecentBooks {} — the recently added books, fetched through the catalogue of the app the
// engine runs as soon as the element is complete. A failed fetch keeps the books shown before (none
// after a failed first fetch) and is no notice: the home screen simply leaves the row out.
class RecentBooks : public BookListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    // The base's book lists come from the state holders; this one is made by the screens.
    Q_CLASSINFO("QML.Creatable", "true")
    Q_INTERFACES(QQmlParserStatus)
    // Whether a fetch runs; the first starts on completion, so this is true until it ends.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Whether a list has arrived at least once.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    using BookListModel::BookListModel;

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }

    // Fetches the list again; a fetch still running is overtaken and its answer dropped.
    Q_INVOKABLE void reload();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void loadingChanged();
    void loadedChanged();

private:
    QCoro::Task<> fetch(quint64 generation);
    void setLoading(bool loading);

    CatalogNotifier* m_catalog = nullptr;
    bool m_loading = true;
    bool m_loaded = false;
    quint64 m_generation = 0;
};
