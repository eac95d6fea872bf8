/*
 * Shows the copy window's track lines in a QListWidget whose item delegate draws each line by
 * hand. Each item's text holds tab-separated fields. The delegate fills the row, draws the audio
 * or data picture that the IsAudio callback picks for that row, and places the fields in the spans
 * that TrackFieldSpans computes from the picture width and the current header section sizes. The
 * constructor connects the header's sectionResized signal to a viewport update, so the columns
 * follow the header while it is dragged.
 */
#include "cdcopy/ui/track_list_box.h"

#include "cdcopy/cd_copy_texts.h"
#include "cdcopy/ui/cd_pictures.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace cdcopy::ui {

namespace {

constexpr int kItemHeight = 16;

} // namespace

/// Draws a line: the picture, then each field clipped to its span, opaque.
class TTrackListBox::Painter : public QStyledItemDelegate {
public:
    explicit Painter(TTrackListBox& List) : QStyledItemDelegate(&List), m_list(List) {}

    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette& pal = Option.palette;
        const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        const QColor fore = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        const QRect r = Option.rect;
        P->save();
        P->fillRect(r, back);
        // The callback receives the row number, so it must answer for every row in the order that
        // SetLines added them.
        const QPixmap& picture = m_list.m_isAudio(Index.row()) ? m_list.m_audio : m_list.m_data;
        // The picture is centred vertically: a 16-pixel row with a 16-pixel picture gives an
        // offset of 0.
        P->drawPixmap(r.left(), r.top() + (r.height() - picture.height()) / 2, picture);
        std::vector<int32_t> widths;
        // The section widths are read again on every paint, so a resized header takes effect on
        // the next repaint.
        for (int s = 0; s < m_list.m_header->count(); ++s)
            widths.push_back(m_list.m_header->sectionSize(s));
        const std::vector<TFieldSpan> spans = TrackFieldSpans(picture.width(), widths);
        const QStringList fields = Index.data().toString().split('\t');
        P->setPen(fore);
        // Fields beyond the last span are dropped, and spans without a field show only the
        // background filled above.
        for (int f = 0; f < fields.size() && f < static_cast<int>(spans.size()); ++f) {
            const QRect cell(r.left() + spans[static_cast<std::size_t>(f)].Left, r.top(),
                             spans[static_cast<std::size_t>(f)].Right - spans[static_cast<std::size_t>(f)].Left,
                             r.height());
            // Each span is filled again before drawing, so a field is drawn opaque over whatever
            // was there before.
            P->fillRect(cell, back);
            // Clipping keeps a long field from running into the next span; the 2-pixel inset below
            // keeps text off the span's left edge.
            P->setClipRect(cell);
            P->drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, fields[f]);
            P->setClipping(false);
        }
        P->restore();
    }

    // The width of 0 leaves the width to the list; with setUniformItemSizes the view can reuse
    // this one fixed height for every line.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kItemHeight}; }

private:
    TTrackListBox& m_list;
};

TTrackListBox::TTrackListBox(QHeaderView* Header, std::function<bool(int)> IsAudio, QWidget* Parent)
    : QListWidget(Parent), m_header(Header), m_isAudio(std::move(IsAudio)), m_audio(AudioTrackPicture()),
      m_data(DataTrackPicture()) {
    setObjectName("ListBox");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setItemDelegate(new Painter(*this));
    // qOverload<> picks the no-argument update(), and the signal's extra arguments are dropped.
    connect(m_header, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
}

void TTrackListBox::SetLines(const std::vector<std::string>& Lines) {
    clear();
    for (const std::string& line : Lines)
        addItem(QString::fromStdString(line));
}

} // namespace cdcopy::ui
