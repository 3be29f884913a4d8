// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/notices.h"

#include "app/app_root.h"
#include "services/logging.h"

Notices::Notices(QObject* parent)
    : CountedListModel(parent)
{}

Notices* Notices::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).notices();
}

int Notices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_notices.size());
}

QVariant Notices::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Notice& notice = m_notices.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole:
        return notice.message;
    case RetryableRole:
        return bool(notice.retry);
    }
    return {};
}

QHash<int, QByteArray> Notices::roleNames() const
{
    return {{MessageRole, "message"}, {RetryableRole, "retryable"}};
}

QString Notices::latestMessage() const
{
    return m_notices.isEmpty() ? QString() : m_notices.constLast().message;
}

bool Notices::latestRetryable() const
{
    return !m_notices.isEmpty() && bool(m_notices.constLast().retry);
}

void Notices::report(const Failure& failure, std::function<void()> retry)
{
    qCWarning(lcNotices).noquote() << failure.message() << '-' << failure.detail();
    if (m_notices.size() == capacity) {
        beginRemoveRows({}, 0, 0);
        m_notices.removeFirst();
        endRemoveRows();
    }
    beginInsertRows({}, count(), count());
    m_notices.append({failure.message(), std::move(retry)});
    endInsertRows();
    emit latestChanged();
    emit reported();
}

void Notices::retryLatest()
{
    if (m_notices.isEmpty())
        return;
    const std::function<void()> retry = m_notices.constLast().retry;
    removeLatest();
    if (retry)
        retry();
}

void Notices::dismissLatest()
{
    if (!m_notices.isEmpty())
        removeLatest();
}

void Notices::removeLatest()
{
    beginRemoveRows({}, count() - 1, count() - 1);
    m_notices.removeLast();
    endRemoveRows();
    emit latestChanged();
}

QCoro::Task<bool> succeededOrNotice(QCoro::Task<> task, QPointer<Notices> notices,
                                    std::function<void()> retry)
{
    auto succeeded = [](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    return orNotice(succeeded(std::move(task)), std::move(notices), false, std::move(retry));
}

void reportFailures(QCoro::Task<> task, Notices& notices, std::function<void()> retry)
{
    // Not waited for: the task keeps itself until it ends.
    succeededOrNotice(std::move(task), &notices, std::move(retry));
}
