#pragma once
// The text fields of projects, block files and region files as they are
// stored: Windows-1252 and no longer than the files read back. Every editor
// that feeds one takes only what it holds (platform/text_encoding.h), so
// what the user sees is what is saved.

#include "engine/mm_marker_list.h"
#include "platform/text_encoding.h"

namespace show {

/// A marker's name and comment (the marker record's fields).
inline constexpr platform::TStoredTextField MarkerNameField{
    decltype(engine::TMMMarker::Name)::Capacity};
inline constexpr platform::TStoredTextField MarkerCommentField{
    decltype(engine::TMMMarker::Comment)::Capacity, true};
/// A slide's title: a project reads back 120 characters.
inline constexpr platform::TStoredTextField SlideTitleField{120};
/// A sample's title and a user curve's name: 120 characters read back.
inline constexpr platform::TStoredTextField SampleTitleField{120};
inline constexpr platform::TStoredTextField CurveNameField{120};
/// The title of an audio or slide lane and of an aux cue: 80 characters.
inline constexpr platform::TStoredTextField LaneTitleField{80};
inline constexpr platform::TStoredTextField AuxTitleField{80};
/// The project's title in its settings file: any length.
inline constexpr platform::TStoredTextField ProjectTitleField{};

} // namespace show
