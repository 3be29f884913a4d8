// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The outcome of one lookup for one key: pending, then a value or a failure.
class LookupOutcomeBase : public QObject {
    Q_OBJECT
public:
    enum class Status { Pending, Ready, Failed };

    Status status() const { return m_status; }
    bool isPending() const { return m_status == Status::Pending; }
    std::exception_ptr error() const { return m_error; }
    // What went wrong, for the user; empty unless the outcome failed.
    QString failureMessage() const { return m_error ? Failure::from(m_error).message() : QString(); }

signals:
    void finished();
    // A recompute replaced this outcome; readers should read the lookup again.
    void superseded();

protected:
    void settle(Status status, std::exception_ptr error)
    {
        m_status = status;
        m_error = std::move(error);
        emit finished();
    }

private:
    Status m_status = Status::Pending;
    std::exception_ptr m_error;
};

template <class Value> class LookupOutcome : public LookupOutcomeBase {
public:
    const std::optional<Value>& value() const { return m_value; }

    // The value once the computation has finished; a failure is raised again.
    QCoro::Task<Value> wait()
    {
        if (isPending())
            co_await qCoro(static_cast<LookupOutcomeBase*>(this), &LookupOutcomeBase::finished);
        if (status() == Status::Failed)
            std::rethrow_exception(error());
        // QCoro 0.8 moves from a co_returned lvalue, so hand back a copy of the held value.
        co_return Value(*m_value);
    }

    void succeed(Value value)
    {
        m_value = std::move(value);
        settle(Status::Ready, nullptr);
    }
    void fail(std::exception_ptr error) { settle(Status::Failed, std::move(error)); }

private:
    std::optional<Value> m_value;
};

// Values computed once per key and held while the app runs. Readers that come while a computation
// runs share it. A failure is handed to the readers of that computation and then forgotten, so the
// next read asks again; so is a value that `keep` turns down.
template <class Key, class Value> class Lookup {
public:
    using Outcome = LookupOutcome<Value>;
    using Compute = std::function<QCoro::Task<Value>()>;
    using Keep = std::function<bool(const Value&)>;

    explicit Lookup(Keep keep = {})
        : m_keep(std::move(keep))
    {}

    // The held or running outcome for the key; otherwise a new one from `compute`.
    std::shared_ptr<Outcome> read(const Key& key, const Compute& compute)
    {
        auto found = m_outcomes->find(key);
        if (found != m_outcomes->end())
            return found->second;
        return start(key, compute);
    }

    QCoro::Task<Value> wait(Key key, Compute compute)
    {
        auto outcome = read(key, compute);
        co_return co_await outcome->wait();
    }

    // Computes the key afresh; readers of the old outcome are told through `superseded`.
    void recompute(const Key& key, const Compute& compute)
    {
        std::shared_ptr<Outcome> previous;
        if (auto found = m_outcomes->find(key); found != m_outcomes->end())
            previous = found->second;
        m_outcomes->erase(key);
        start(key, compute);
        if (previous)
            emit previous->superseded();
    }

    bool holds(const Key& key) const { return m_outcomes->count(key) != 0; }

private:
    using Outcomes = std::map<Key, std::shared_ptr<Outcome>>;

    std::shared_ptr<Outcome> start(const Key& key, const Compute& compute)
    {
        auto outcome = std::make_shared<Outcome>();
        m_outcomes->emplace(key, outcome);
        run(compute(), m_keep, key, outcome, m_outcomes);
        return outcome;
    }

    // Started without waiting; the outcome keeps its own result. The held outcomes are reached
    // weakly, as the lookup may be gone when the computation ends.
    static QCoro::Task<> run(QCoro::Task<Value> computing, Keep keep, Key key,
                             std::shared_ptr<Outcome> outcome, std::weak_ptr<Outcomes> held)
    {
        try {
            Value value = co_await std::move(computing);
            if (keep && !keep(value))
                forget(held, key, outcome);
            outcome->succeed(std::move(value));
        } catch (...) {
            forget(held, key, outcome);
            outcome->fail(std::current_exception());
        }
    }

    // Drops the outcome unless a recompute has already replaced it.
    static void forget(const std::weak_ptr<Outcomes>& held, const Key& key,
                       const std::shared_ptr<Outcome>& outcome)
    {
        const std::shared_ptr<Outcomes> outcomes = held.lock();
        if (!outcomes)
            return;
        if (auto found = outcomes->find(key); found != outcomes->end() && found->second == outcome)
            outcomes->erase(found);
    }

    Keep m_keep;
    std::shared_ptr<Outcomes> m_outcomes = std::make_shared<Outcomes>();
};
