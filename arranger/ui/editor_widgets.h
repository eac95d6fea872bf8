#pragma once
// What the editors' dialogs share when they build their controls: captions
// from the language texts and controls named as the dialogs name them (the
// tests find them by these names). Main thread only.

#include "show/language_texts.h"

#include <QString>

namespace arranger {

/// Language text Number as a caption.
inline QString LanguageText(int32_t Number) {
    return QString::fromStdString(show::LLStr(Number));
}

/// Widget with its object name set.
template <class W> W* Named(W* Widget, const QString& Name) {
    Widget->setObjectName(Name);
    return Widget;
}
template <class W> W* Named(W* Widget, const char* Name) {
    return Named(Widget, QString::fromLatin1(Name));
}

} // namespace arranger
