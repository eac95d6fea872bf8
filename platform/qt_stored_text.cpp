#include "platform/qt_stored_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

namespace {

/// The code point at I of Text and the UTF-16 units it takes.
std::pair<char32_t, qsizetype> codePointAt(const QString& Text, qsizetype I) {
    const QChar c = Text.at(I);
    if (c.isHighSurrogate() && I + 1 < Text.size() && Text.at(I + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, Text.at(I + 1)), 2};
    return {c.unicode(), 1};
}

/// A line break as a text document keeps it.
char32_t plainCharacter(char32_t Character) {
    return Character == QChar::ParagraphSeparator || Character == QChar::LineSeparator ? U'\n'
                                                                                       : Character;
}

/// Drops what the field's encoding lacks and, past the field's length,
/// what went in last (the characters before the cursor), keeping the
/// cursor beside the same text. (A line edit's own maximum would cut a
/// paste before the characters the field lacks are out of it.)
class TStorableValidator final : public QValidator {
public:
    TStorableValidator(const TStoredTextField& Field, QObject* Parent)
        : QValidator(Parent), m_field(Field) {}

    State validate(QString& Input, int& Pos) const override {
        QString kept;
        kept.reserve(Input.size());
        qsizetype pos = Pos;
        for (qsizetype i = 0; i < Input.size();) {
            const auto [character, units] = codePointAt(Input, i);
            if (IsStorableCharacter(character, m_field.LineBreaks))
                kept.append(Input.mid(i, units));
            else if (i < Pos)
                pos -= units;
            i += units;
        }
        // Every storable character is one unit of UTF-16.
        if (std::size_t(kept.size()) > m_field.Limit) {
            const qsizetype over = kept.size() - qsizetype(m_field.Limit);
            const qsizetype before = std::min(over, pos);
            kept.remove(pos - before, before);
            pos -= before;
            kept.truncate(qsizetype(m_field.Limit));
        }
        if (kept != Input) {
            Input = kept;
            Pos = int(pos);
            QApplication::beep();
        }
        return Acceptable;
    }

private:
    TStoredTextField m_field;
};

} // namespace

void KeepStorable(QLineEdit& Edit, const TStoredTextField& Field) {
    Edit.setValidator(new TStorableValidator(Field, &Edit));
}

void KeepStorable(QPlainTextEdit& Edit, const TStoredTextField& Field) {
    Edit.setTabChangesFocus(true);
    QTextDocument* document = Edit.document();
    auto busy = std::make_shared<bool>(false);
    // Whatever went in (typed, pasted, dropped or set) is looked at where it
    // went in: what the field lacks goes, and past the field's length the
    // end of what came in goes. One step of undo with the insertion.
    QObject::connect(
        document, &QTextDocument::contentsChange, &Edit,
        [document, busy, Field](int Position, int, int Added) {
            if (*busy || Added <= 0)
                return;
            *busy = true;
            bool refused = false;
            QTextCursor cursor(document);
            cursor.joinPreviousEditBlock();
            // A text set whole counts the document's end too.
            int end = std::min(Position + Added, std::max(document->characterCount() - 1, 0));
            for (int at = Position; at < end;) {
                const QChar c = document->characterAt(at);
                const bool pair = c.isHighSurrogate() && at + 1 < end &&
                                  document->characterAt(at + 1).isLowSurrogate();
                const char32_t character =
                    pair ? QChar::surrogateToUcs4(c, document->characterAt(at + 1)) : c.unicode();
                const int units = pair ? 2 : 1;
                if (IsStorableCharacter(plainCharacter(character), Field.LineBreaks)) {
                    at += units;
                    continue;
                }
                cursor.setPosition(at);
                cursor.setPosition(at + units, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                end -= units;
                refused = true;
            }
            // The document's own end is no character of the text.
            const std::size_t length = std::size_t(std::max(document->characterCount() - 1, 0));
            if (length > Field.Limit) {
                const int over =
                    int(std::min<std::size_t>(length - Field.Limit, std::size_t(end - Position)));
                cursor.setPosition(end - over);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                refused = true;
            }
            cursor.endEditBlock();
            *busy = false;
            if (refused)
                QApplication::beep();
        });
}

} // namespace platform
