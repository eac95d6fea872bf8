#pragma once
// TMMObservable / TMMObserver: an object tells any number of watchers that it
// changed (a wave its file components, an envelope panel its editors). The
// link is kept on both sides and undone by whichever dies first.
// Notifications run in the thread that made the change; all users are on the
// main thread.

#include "engine/mm_object.h"

#include <functional>
#include <vector>

namespace engine {

class TMMObservable;
class TMMObserver;

/// Receives the observer that was notified and the observable's data.
using TMMNotifyEvent = std::function<void(TMMObserver* Sender, void* Data)>;

class TMMObserver : public TObject {
public:
    TMMObserver() = default;
    TMMObserver(const TMMObserver&) = delete;
    TMMObserver& operator=(const TMMObserver&) = delete;
    /// Detaches from the observable.
    ~TMMObserver() override;

    TMMNotifyEvent OnNotify;

    /// Calls OnNotify (this, Data) unless disabled or unset.
    virtual void Notify(void* Data);

    TMMObservable* Observable() const { return m_observable; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool Value) { m_enabled = Value; }

private:
    friend class TMMObservable;
    TMMObservable* m_observable = nullptr;
    bool m_enabled = true;
};

class TMMObservable : public TObject {
public:
    TMMObservable() = default;
    TMMObservable(const TMMObservable&) = delete;
    TMMObservable& operator=(const TMMObservable&) = delete;
    /// Detaches every observer (their Observable becomes null).
    ~TMMObservable() override;

    /// Moves Observer here from whatever it watched before; null does nothing.
    void AddObserver(TMMObserver* Observer);
    /// Only an observer attached here is removed.
    void RemoveObserver(TMMObserver* Observer);
    /// Notifies every attached observer, the last attached first, unless
    /// notification is disabled. An observer may detach itself or others
    /// from its handler.
    void NotifyObservers(void* Data);

    int32_t ObserverCount() const { return int32_t(m_observers.size()); }
    bool NotificationEnabled() const { return m_notificationEnabled; }
    void SetNotificationEnabled(bool Value) { m_notificationEnabled = Value; }

private:
    std::vector<TMMObserver*> m_observers; // attachment order; not owned
    bool m_notificationEnabled = true;
};

} // namespace engine
