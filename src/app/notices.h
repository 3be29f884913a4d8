// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"

#include "app/counted_list_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// The error channel: failures of operations nobody waits for, oldest first, for the shell to show the
// latest as a notice. A notice given a retry offers "Reintentar", which runs it and drops the notice.
class Notices : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString latestMessage READ latestMessage NOTIFY latestChanged)
    Q_PROPERTY(bool latestRetryable READ latestRetryable NOTIFY latestChanged)

public:
    enum Role { MessageRole = Qt::UserRole + 1, RetryableRole };
    Q_ENUM(Role)

    // Older notices beyond this many are dropped.
    static constexpr int capacity = 10;

    // A parent is required: the app owns the notices, and QML gets them through `create`.
    explicit Notices(QObject* parent);

    static Notices* create(QQmlEngine* engine, QJSEngine*);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString latestMessage() const;
    bool latestRetryable() const;

    // Adds a notice with the failure's message and logs its detail; `retry` starts the operation again.
    void report(const Failure& failure, std::function<void()> retry = {});

    // Drops the latest notice and runs its retry, if it has one.
    Q_INVOKABLE void retryLatest();
    Q_INVOKABLE void dismissLatest();

signals:
    void latestChanged();
    // A notice was added; the shell shows it.
    void reported();

private:
    struct Notice {
        QString message;
        std::function<void()> retry;
    };
    void removeLatest();

    QList<Notice> m_notices;
};

// The value of `task`; when it fails, its failure goes to `notices` with `retry` offered, and the
// value is `onFailure`. A failure that ends after `notices` is gone is dropped.
template <class T>
QCoro::Task<T> orNotice(QCoro::Task<T> task, QPointer<Notices> notices, T onFailure,
                        std::function<void()> retry = {})
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (notices)
            notices->report(Failure::from(std::current_exception()), std::move(retry));
    }
    co_return onFailure;
}

// Whether `task` succeeded; a failure goes to `notices` as with orNotice.
QCoro::Task<bool> succeededOrNotice(QCoro::Task<> task, QPointer<Notices> notices,
                                    std::function<void()> retry = {});

// Runs `task` without waiting for it; a failure goes to `notices` as with orNotice.
void reportFailures(QCoro::Task<> task, Notices& notices, std::function<void()> retry = {});
