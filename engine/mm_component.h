#pragma once
// TMMComponent: the root of the engine's components. A component may own
// other components; destroying the owner destroys what it owns (the last
// owned first). TMMNonVisualComponent is the root of the DSP chain.

#include "engine/mm_object.h"

#include <cstdint>
#include <vector>

namespace engine {

class TMMComponent : public TPersistent {
public:
    /// Registers the new component with Owner (may be null), which will then
    /// delete it: components with an owner are created with new. Main thread.
    explicit TMMComponent(TMMComponent* Owner = nullptr);
    ~TMMComponent() override;
    TMMComponent(const TMMComponent&) = delete;
    TMMComponent& operator=(const TMMComponent&) = delete;

    TMMComponent* Owner() const { return m_owner; }
    int32_t ComponentCount() const { return int32_t(m_components.size()); }
    /// The owned component at Index (0 <= Index < ComponentCount).
    TMMComponent* Components(int32_t Index) const { return m_components.at(std::size_t(Index)); }

    /// True while the component is being laid out in a designer rather than
    /// run; the running program leaves it false.
    bool Designing() const { return m_designing; }
    /// Sets the design state of this component and of everything it owns.
    virtual void SetDesigning(bool Value);

private:
    TMMComponent* m_owner = nullptr;
    std::vector<TMMComponent*> m_components;
    bool m_designing = false;
};

class TMMNonVisualComponent : public TMMComponent {
public:
    using TMMComponent::TMMComponent;
};

} // namespace engine
