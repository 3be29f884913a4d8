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

// The outcome of one per-argument lookup for one argument: pending, then a value or a failure.
class LookupOutcomeBase : public QObject {
    Q_OBJECT
public:
    enum class Status { Pending, Ready, Failed };

    Status status() const { return m_status; }
    bool isPending() const { return m_status == Status::Pending; }
    std::exception_ptr error() const { return m_error; }
    QString errorText() const { return m_error ? failureText(m_error) : QString(); }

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

// A per-argument lookup: computed on the first read for an argument, then held for the rest of the
// run. Keys compare with their type's ordering: a shared book pointer by identity, a text by value.
// Readers that come while a computation runs wait for that same computation.
template <class Key, class Value> class Lookup {
public:
    using Outcome = LookupOutcome<Value>;
    using Compute = std::function<QCoro::Task<Value>(Key)>;
    // Whether a value is worth holding. A lookup given one holds only such values: a failure, or a
    // value it turns down, is forgotten once settled, so the next read computes afresh. Without
    // one, every outcome is held, failures too.
    using Keep = std::function<bool(const Value&)>;

    explicit Lookup(Compute compute, Keep keep = {})
        : m_compute(std::move(compute))
        , m_keep(std::move(keep))
    {}

    // The held outcome for the key, starting the computation on the first read.
    std::shared_ptr<Outcome> read(const Key& key)
    {
        auto found = m_outcomes->find(key);
        if (found != m_outcomes->end())
            return found->second;
        return start(key);
    }

    // Waits for the outcome's value; a held failure is raised again.
    QCoro::Task<Value> wait(Key key)
    {
        auto outcome = read(key);
        co_return co_await outcome->wait();
    }

    // Computes the key afresh; readers of the old outcome are told through `superseded`.
    void recompute(const Key& key)
    {
        std::shared_ptr<Outcome> previous;
        if (auto found = m_outcomes->find(key); found != m_outcomes->end())
            previous = found->second;
        m_outcomes->erase(key);
        start(key);
        if (previous)
            emit previous->superseded();
    }

    bool holds(const Key& key) const { return m_outcomes->count(key) != 0; }

private:
    using Outcomes = std::map<Key, std::shared_ptr<Outcome>>;

    std::shared_ptr<Outcome> start(const Key& key)
    {
        auto outcome = std::make_shared<Outcome>();
        m_outcomes->emplace(key, outcome);
        run(m_compute, m_keep, key, outcome, m_outcomes);
        return outcome;
    }

    // Started without waiting; the outcome keeps its own result. The held outcomes are reached
    // weakly, as the lookup may be gone when the computation ends.
    static QCoro::Task<> run(Compute compute, Keep keep, Key key, std::shared_ptr<Outcome> outcome,
                             std::weak_ptr<Outcomes> held)
    {
        try {
            Value value = co_await compute(key);
            if (keep && !keep(value))
                forget(held, key, outcome);
            outcome->succeed(std::move(value));
        } catch (...) {
            if (keep)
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

    Compute m_compute;
    Keep m_keep;
    std::shared_ptr<Outcomes> m_outcomes = std::make_shared<Outcomes>();
};
