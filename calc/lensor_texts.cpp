/*
 * Maps a locale name to one of four language codes, and a language code to the captions of the
 * three rows.
 */
#include "calc/lensor_texts.h"

#include "platform/ini_file.h"

#include <cctype>
#include <cstdlib>

namespace calc {

std::string languageFromLocale(std::string_view localeName) {
    // Cuts at the first separator. With none, find_first_of gives npos and the whole name is kept,
    // so "de" alone also yields "DEU" and "C" falls to "ENU".
    const size_t end = localeName.find_first_of("_.@-");
    std::string language(localeName.substr(0, end));
    for (char& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (language == "it")
        return "ITA";
    if (language == "de")
        return "DEU";
    if (language == "nl")
        return "NLD";
    return "ENU";
}

std::string userLanguage() {
    // The first set, non-empty variable decides, even when its language is not one of the three;
    // later variables are not consulted.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return languageFromLocale(value);
    }
    return "ENU";
}

std::array<std::string_view, 3> rowCaptions(std::string_view language) {
    using platform::equalsNoCase;
    if (equalsNoCase(language, "ITA"))
        return {"Lung. Focale", "Distanza", "Larghezza"};
    if (equalsNoCase(language, "DEU"))
        return {"Brennweite", "Abstand", "Bildbreite"};
    if (equalsNoCase(language, "NLD"))
        return {"brandpuntsafst.", "projectieafst.", "schermbreedte"};
    return {"Focal Length", "Distance", "Screen Width"};
}

} // namespace calc
