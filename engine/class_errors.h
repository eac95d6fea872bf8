#pragma once
// The exceptions the engine's lists, streams and persistent objects raise.
// Their messages are the class library's fixed texts, kept word for word
// because the windows show them to the user as they are.

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// An index or size outside a list's range. The list is left as it was.
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A class name that has no registration (object streams).
class EClassNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A malformed stream: wrong signature, impossible counts.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A stream that ends before the data it announces.
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

/// A stream that cannot take the bytes written to it.
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

/// An assignment between objects of unrelated classes.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The list-index message (the library's German wording, as users know it).
inline constexpr std::string_view SListIndexError = "Listenindex außerhalb des zulässigen Bereichs";
inline constexpr std::string_view SReadError = "Stream read error";
inline constexpr std::string_view SWriteError = "Stream write error";

/// Raises EListError with the list-index message.
[[noreturn]] void raiseListIndexError();

/// Raises EConvertError "Cannot assign a <source> to a <target>"; a null
/// source is named "nil".
[[noreturn]] void raiseAssignError(std::string_view sourceClass, std::string_view targetClass);

} // namespace engine
