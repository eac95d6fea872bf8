/*
 * Implements class names through RTTI and demangling, and assignment that defers to the source's
 * AssignTo. It also implements update counting, in which SetUpdateState runs only as the count
 * leaves and re-enters 0; the list variant turns these two calls into one OnChanging and one
 * OnChange.
 */
#include "engine/mm_object.h"

#include "engine/class_errors.h"

#include <cassert>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace engine {

namespace {

// "ns::Outer<ns::X>" -> "Outer<ns::X>": the part after the last "::" that
// is not inside template arguments.
std::string withoutNamespaces(const std::string& name) {
    // depth counts open '<' and '(' so that a '::' inside template or function arguments does not
    // move start; for "ns::Outer<ns::X>" start becomes 4.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

} // namespace

[[noreturn]] void raiseListIndexError() {
    throw EListError(std::string(SListIndexError));
}

[[noreturn]] void raiseAssignError(std::string_view sourceClass, std::string_view targetClass) {
    throw EConvertError("Cannot assign a " +
                        std::string(sourceClass.empty() ? "nil" : sourceClass) + " to a " +
                        std::string(targetClass));
}

std::string TObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return withoutNamespaces(status == 0 && demangled ? demangled.get() : mangled);
}

void TPersistent::Assign(const TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    raiseAssignError({}, ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    raiseAssignError(ClassName(), Dest->ClassName());
}

void TMMObject::BeginUpdate() {
    // SetUpdateState(true) runs before the increment so that a list's Changing still sees a count
    // of 0 and fires OnChanging.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TMMObject::EndUpdate() {
    assert(m_updateCount > 0 && "EndUpdate without BeginUpdate");
    // The decrement comes first: Changed fires OnChange only at a count of 0, so the notice at the
    // outermost EndUpdate depends on this order.
    --m_updateCount;
    if (m_updateCount == 0)
        SetUpdateState(false);
}

void TMMObject::SetUpdateState(bool Updating) {
    if (!Updating)
        Changed();
}

void TMMObject::Changed() {
    if (m_updateCount == 0 && OnChange)
        OnChange(this);
}

void TMMListObject::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

void TMMListObject::Changing() {
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TMMListObject::clearEvents() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

} // namespace engine
