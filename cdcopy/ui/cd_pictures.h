#pragma once
// The pictures of the copy window, drawn rather than loaded: the audio and
// data marks at the left of each track line ("BM_AUDIO", "BM_DATA") and the
// eject button's glyph.

#include <QIcon>
#include <QPixmap>

namespace cdcopy::ui {

inline constexpr int kTrackPictureSize = 16;

/// A note on a light disc.
QPixmap AudioTrackPicture();
/// Lines of data on a grey disc.
QPixmap DataTrackPicture();
/// A triangle over a bar.
QIcon EjectIcon();
/// Three dots.
QIcon OptionsIcon();

} // namespace cdcopy::ui
