/*
 * Keeps the two-way link between observers and observables. Each side clears the other's pointer
 * when it dies, and AddObserver moves an observer between observables. NotifyObservers calls
 * handlers newest first over a snapshot of the list.
 */
#include "engine/mm_observer.h"

#include <algorithm>

namespace engine {

TMMObserver::~TMMObserver() {
    if (m_observable)
        m_observable->RemoveObserver(this);
}

void TMMObserver::Notify(void* Data) {
    if (m_enabled && OnNotify)
        OnNotify(this, Data);
}

TMMObservable::~TMMObservable() {
    for (TMMObserver* o : m_observers)
        o->m_observable = nullptr;
}

void TMMObservable::AddObserver(TMMObserver* Observer) {
    if (!Observer)
        return;
    // An observer already attached here is removed and re-added, which moves it to the end of the
    // list instead of entering it twice.
    if (Observer->m_observable)
        Observer->m_observable->RemoveObserver(Observer);
    m_observers.push_back(Observer);
    Observer->m_observable = this;
}

void TMMObservable::RemoveObserver(TMMObserver* Observer) {
    if (!Observer || Observer->m_observable != this)
        return;
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), Observer),
                      m_observers.end());
    Observer->m_observable = nullptr;
}

void TMMObservable::NotifyObservers(void* Data) {
    if (!m_notificationEnabled)
        return;
    // A handler may detach (or destroy) observers: walk a copy and skip
    // whoever is no longer attached here.
    const std::vector<TMMObserver*> attached = m_observers;
    for (auto it = attached.rbegin(); it != attached.rend(); ++it) {
        // An observer detached during an earlier handler is no longer found and is skipped; this
        // includes a destroyed one, whose destructor removes it.
        if (std::find(m_observers.begin(), m_observers.end(), *it) != m_observers.end())
            (*it)->Notify(Data);
    }
}

} // namespace engine
