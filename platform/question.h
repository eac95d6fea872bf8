#pragma once
// A question to the user: its buttons, the answer, and what the answer to
// the save question means. Every window that asks before it closes or
// replaces work ("save changes?": the main window's project, the cutter's
// wave, the editors' dialogs) answers through AnswerSaveQuestion, so Yes, No
// and Cancel mean the same everywhere. The box itself is
// platform/qt_question.h. No Qt here: the windows' rules ask through their
// views.

#include <cstdint>
#include <functional>

namespace platform {

/// The buttons of a question, and the one the user chose.
enum class TButtons : uint8_t { YesNo, YesNoCancel, OkCancel };
enum class TAnswer : uint8_t { Yes, No, Cancel, Ok };

/// The answer to a save question: Yes keeps the work (Keep saves or
/// applies it and tells whether that worked), No lets it go (Drop, when
/// given), Cancel (and any answer that is not Yes or No) stays. Whether the
/// window may close, or the work be replaced, now.
bool AnswerSaveQuestion(TAnswer Answer, const std::function<bool()>& Keep,
                        const std::function<void()>& Drop = {});

} // namespace platform
