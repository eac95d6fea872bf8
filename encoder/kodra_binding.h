#pragma once
// The codec library as the encoder tool uses it: libkodra.so is loaded at
// run time from the program's own library folder (never through the search
// path or the working directory, which the user's files could reach) and its
// seven encoder entry points are bound by name. Once loaded it stays loaded
// until FreeCodecLibrary at program end.
//
// Threads: LoadCodecLibrary and FreeCodecLibrary are serialised by a lock;
// the bound pointers are read without it once loaded.

#include "codec/kodra.h"

#include <filesystem>

namespace encoder {

/// The bound encoder entry points; all null while the library is not loaded.
struct KodraEntryPoints {
    mp3_EncOpen_fn mp3_EncOpen = nullptr;
    mp3_EncEncode_fn mp3_EncEncode = nullptr;
    mp3_EncGetSupportedFormatList_fn mp3_EncGetSupportedFormatList = nullptr;
    mp3_EncSetOutputFormat_fn mp3_EncSetOutputFormat = nullptr;
    mp3_EncGetCurrentConfiguration_fn mp3_EncGetCurrentConfiguration = nullptr;
    mp3_EncSetConfiguration_fn mp3_EncSetConfiguration = nullptr;
    mp3_EncClose_fn mp3_EncClose = nullptr;
};

/// True when loaded (also when it already was). A library that cannot be
/// loaded, or lacks one of the four entry points the tool calls (open,
/// encode, set output format, close), counts as not loaded and is released.
bool LoadCodecLibrary();
/// Releases a loaded library; the entry points become null.
void FreeCodecLibrary();
bool CodecLibraryLoaded();
/// The bound entry points (all null when not loaded).
const KodraEntryPoints& Kodra();

/// The file LoadCodecLibrary loads: the one set by SetCodecLibraryFile, else
/// <program folder>/../lib/libkodra.so when present, else libkodra.so in the
/// program's folder. Always absolute.
std::filesystem::path CodecLibraryFile();
/// Overrides the library file (an absolute path; empty returns to the
/// default). Takes effect at the next load. Tests and the program's start.
void SetCodecLibraryFile(const std::filesystem::path& File);

} // namespace encoder
