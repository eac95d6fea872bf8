#pragma once
// The show program's captions and messages by number, from the language-text
// library libkl4str.so (contract in show/kl4str/kl4str.h). The program holds
// no table of these texts: swapping the library changes its language, and
// without the library every text is empty and the program runs on.
//
// The library is loaded by absolute path from the program's library folder,
// never from the working directory or a search path. A text is outside
// input: fill its placeholders with LLFormat or FormatText
// (show/text_format.h), never use it as a printf format.

#include "show/text_format.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace show {

/// File name of the language-text library.
inline constexpr const char* LanguageLibraryFileName = "libkl4str.so";

/// Where the library is looked for, in order: beside the program, then the
/// library folder next to the program's folder (<prefix>/lib of an install,
/// <build>/lib of the build tree). All absolute when ProgramDir is.
std::vector<std::filesystem::path>
languageLibraryCandidates(const std::filesystem::path& ProgramDir);

/// Loads the library from the first candidate file that exists (at program
/// start, before any window exists) and registers FreeLanguageLibrary to run
/// at exit. True when the library is present: it loaded and has the export.
/// A library already loaded is freed first. Main thread.
bool LoadLanguageLibrary();
/// The same for one library file; a relative path is refused (false).
bool LoadLanguageLibrary(const std::filesystem::path& LibraryFile);
/// Frees the library when it is loaded; every text is empty afterwards.
void FreeLanguageLibrary();
/// True while a library with the export is loaded.
bool LanguageLibraryPresent();

/// Text Number as UTF-8, cut at 1024 characters; empty without the library
/// or for a number it has no text for. Never fails. Any thread except the
/// audio threads (it takes a lock and allocates).
std::string LLStr(int32_t Number);

/// FormatText over text Number: the text shown raw when its placeholders do
/// not take exactly Args.
std::string LLFormat(int32_t Number, std::initializer_list<FormatArg> Args);

} // namespace show
