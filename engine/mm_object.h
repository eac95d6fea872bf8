#pragma once
// The roots of the engine's objects: TObject (a class name and a virtual
// destructor), TPersistent (assignment between objects), TMMObject (an update
// count and a change event) and TMMListObject (adds the "about to change"
// event that the lists announce before every edit).

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class TObject;

/// An event that names only its sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    /// The class's own name without namespaces (for example "TMMMarkerList").
    /// Object streams store objects under this name.
    virtual std::string ClassName() const;
};

class TPersistent : public TObject {
public:
    /// Copies Source into this object. The base accepts nothing: it lets the
    /// source try AssignTo and otherwise raises EConvertError.
    virtual void Assign(const TPersistent* Source);

protected:
    /// Copies this object into Dest; the base raises EConvertError.
    virtual void AssignTo(TPersistent* Dest) const;
};

/// A persistent object whose changes are announced through OnChange; nested
/// BeginUpdate/EndUpdate pairs fold any number of changes into one event at
/// the outermost EndUpdate. Main thread.
class TMMObject : public TPersistent {
public:
    TNotifyEvent OnChange;

    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return m_updateCount; }

protected:
    /// Called when the update count leaves 0 (true) and returns to it (false).
    virtual void SetUpdateState(bool Updating);
    /// Fires OnChange unless an update is in progress.
    virtual void Changed();

private:
    int32_t m_updateCount = 0;
};

/// BeginUpdate for the life of a scope; EndUpdate (and with it the one
/// change notice) also when the edit throws.
class TMMUpdateScope {
public:
    explicit TMMUpdateScope(TMMObject& Object) : m_object(Object) { m_object.BeginUpdate(); }
    ~TMMUpdateScope() { m_object.EndUpdate(); }
    TMMUpdateScope(const TMMUpdateScope&) = delete;
    TMMUpdateScope& operator=(const TMMUpdateScope&) = delete;

private:
    TMMObject& m_object;
};

/// The common root of the engine's lists: OnChanging fires before an edit and
/// OnChange after it; inside BeginUpdate/EndUpdate one OnChanging comes at the
/// start and one OnChange at the end.
class TMMListObject : public TMMObject {
public:
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool Updating) override;
    /// Fires OnChanging unless an update is in progress.
    virtual void Changing();
    /// Clears both events so that tearing the list down announces nothing.
    void clearEvents();
};

} // namespace engine
