#pragma once
// The time-code track file (.qno): a 240-byte header, then the 24-byte
// frame records (control/av_quinta.h) of every 40 ms frame from the start
// of the show to the end of the first projector's list's ShowEnd whose
// composition has news, in frame order. The projectors' brightness goes in
// as brightness div 4 (0..250), positions as the slot's low byte; frames
// holding a wait (the Start of a cue that waits at its fade-in, the
// FadeOutStart of one that waits at its fade-out) are stop frames.
//
// Main thread, while nothing plays: the projector states come from the cue
// lists themselves. Writing the bytes to a file is the caller's.

#include "control/av_quinta.h"
#include "show/aux_list.h"
#include "show/cue_list.h"
#include "show/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace control {

/// The file's first 16 bytes.
inline constexpr std::string_view QnoSignature{"QUINTALO V1.0\r\n\x1A", 16};
/// Signature and zero bytes before the first record.
inline constexpr std::size_t QnoHeaderSize = 240;
/// ms a track frame lasts.
inline constexpr int32_t QuintaFrameTime = 40;

using TQnoCueLists = std::array<const show::TCueList*, show::ProjectorCount>;

/// The frames (time div 40) of every wait time of the 16 lists, ascending,
/// each once.
std::vector<int32_t> QnoWaitFrames(const TQnoCueLists& Lists);

/// Resets Composer and composes the whole track file of the show: the
/// header, then a record for every frame with news. Frame j is composed
/// from the state at 40 x j for j = 0 .. Lists[0]->ShowEnd div 40 - 1.
/// Lists must not be null. Main thread.
std::vector<uint8_t> ComposeQnoTrack(const TQnoCueLists& Lists, const show::TAuxList& Aux, TAVQuintA& Composer);

} // namespace control
