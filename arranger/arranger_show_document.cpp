/*
 * Bridges the project file code to the arranger model. BeginFileRead and EndFileRead nest through
 * a counter. Only the outermost pair acts: it sets the model's Loading flag and every audio and
 * slide header to loading, and opens the list update. At the end it restores the earlier Loading
 * value, closes the update and lists the markers again.
 */
#include "arranger/arranger_show_document.h"

namespace arranger {

TArrangerShowDocument::TArrangerShowDocument(TArrangerModel& Model, show::TDias& Slides,
                                             show::TCurveTable& Curves)
    : m_model(Model), m_slides(Slides), m_curves(Curves) {}

TAudioStatusModel* TArrangerShowDocument::AudioHeader(int32_t N) {
    // at() throws for a lane number outside the header array instead of reading past it.
    return m_model.Parts().AudioHeaders.at(std::size_t(N));
}

TLaneStatusModel* TArrangerShowDocument::SlideHeader(int32_t N) {
    return m_model.Parts().SlideHeaders.at(std::size_t(N));
}

void TArrangerShowDocument::setHeadersLoading(bool Loading) {
    for (TAudioStatusModel* header : m_model.Parts().AudioHeaders)
        header->Loading = Loading;
    for (TLaneStatusModel* header : m_model.Parts().SlideHeaders)
        header->Loading = Loading;
}

void TArrangerShowDocument::BeginFileRead() {
    if (m_reads++ > 0)
        return;
    m_wasLoading = m_model.Loading;
    m_model.Loading = true;
    setHeadersLoading(true);
    m_model.BeginListUpdate();
}

void TArrangerShowDocument::EndFileRead() {
    // An end without a matching begin is ignored, so the counter never goes below zero.
    if (m_reads == 0 || --m_reads > 0)
        return;
    setHeadersLoading(false);
    m_model.Loading = m_wasLoading;
    m_model.EndListUpdate();
    // The read changed the markers quietly; a marker list opened with the
    // project's layout lists them now.
    m_model.ShowMarkersAgain();
}

void TArrangerShowDocument::SetProjectModified(bool Modified) {
    if (OnProjectModified)
        OnProjectModified(Modified);
}

} // namespace arranger
