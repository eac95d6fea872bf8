/*
 * Each call the fake host makes records its slide ID and ignores null slides, while questions are
 * answered from the queue or parked in OpenQuestions.
 */
#include "slides/tests/slide_window_host_fake.h"

#include "show/dia.h"

namespace slides::testing {

void TFakeSlideHost::RepaintSlideCues(const show::TDia* Dia) {
    if (Dia)
        RepaintedCues.push_back(Dia->ID);
}

int32_t TFakeSlideHost::CountSlideUses(const show::TDia* Dia) const {
    // A null slide or an ID without an entry counts as zero uses.
    const auto It = Dia ? Uses.find(Dia->ID) : Uses.end();
    return It == Uses.end() ? 0 : It->second;
}

void TFakeSlideHost::DeleteSlideCues(const show::TDia* Dia) {
    if (!Dia)
        return;
    DeletedCuesOf.push_back(Dia->ID);
    // Deleting a slide's cues drops its use count and counts as one cue list rebuild.
    Uses.erase(Dia->ID);
    ++Rebuilds;
}

void TFakeSlideHost::Ask(const std::string& Text, TAskButtons, TAskKind, std::function<void(TAnswer)> Done) {
    Questions.push_back(Text);
    if (KeepQuestionsOpen) {
        OpenQuestions.push_back(std::move(Done));
        return;
    }
    TAnswer Answer = TAnswer::Cancel;
    if (!Answers.empty()) {
        Answer = Answers.front();
        Answers.pop_front();
    }
    // Done runs before Ask returns, so callers see the answer synchronously.
    Done(Answer);
}

void TFakeSlideHost::Inform(const std::string& Text, bool) { Informations.push_back(Text); }

void TFakeSlideHost::OpenPictures(const std::string&, const std::string&,
                                  std::function<void(std::vector<std::string> Files)> Done,
                                  const arranger::TPictureChoice&) {
    Done(PictureFiles);
}

} // namespace slides::testing
