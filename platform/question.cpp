/*
 * Turns a save question's answer into whether the window may go on: Yes only when Keep succeeds,
 * No always, otherwise not.
 */
#include "platform/question.h"

namespace platform {

bool AnswerSaveQuestion(TAnswer Answer, const std::function<bool()>& Keep,
                        const std::function<void()>& Drop) {
    switch (Answer) {
    case TAnswer::Yes:
        return Keep();
    case TAnswer::No:
        if (Drop)
            Drop();
        return true;
    case TAnswer::Cancel:
    case TAnswer::Ok:
        break;
    }
    return false;
}

} // namespace platform
