#pragma once
// TTrackListBox: the copy window's track list. Each line shows the audio or
// data picture at the list's left edge and the line's tab-separated fields
// under the header's sections; single selection, fixed lines of 16 pixels,
// no border.

#include <QHeaderView>
#include <QListWidget>
#include <QPixmap>

#include <functional>

namespace cdcopy::ui {

class TTrackListBox : public QListWidget {
    Q_OBJECT
public:
    /// Header gives the fields' widths; IsAudio tells a line's picture.
    TTrackListBox(QHeaderView* Header, std::function<bool(int)> IsAudio, QWidget* Parent = nullptr);

    /// Replaces the lines.
    void SetLines(const std::vector<std::string>& Lines);

private:
    class Painter;
    QHeaderView* m_header;
    std::function<bool(int)> m_isAudio;
    QPixmap m_audio;
    QPixmap m_data;
};

} // namespace cdcopy::ui
