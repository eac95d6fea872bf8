/*
 * Links each component into its owner's list on construction and removes it on destruction. The
 * destructor first deletes owned components from the back, and SetDesigning passes its value down
 * the whole ownership tree.
 */
#include "engine/mm_component.h"

#include <algorithm>

namespace engine {

TMMComponent::TMMComponent(TMMComponent* Owner) : m_owner(Owner) {
    if (m_owner)
        m_owner->m_components.push_back(this);
}

TMMComponent::~TMMComponent() {
    while (!m_components.empty()) {
        TMMComponent* last = m_components.back();
        // The child unregisters itself in its own destructor.
        delete last;
    }
    if (m_owner) {
        auto& siblings = m_owner->m_components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TMMComponent::SetDesigning(bool Value) {
    m_designing = Value;
    for (TMMComponent* c : m_components)
        c->SetDesigning(Value);
}

} // namespace engine
