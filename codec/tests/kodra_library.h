// The codec library as a program sees it: loaded by file name at run time
// and bound by export name, never linked.
#pragma once

#include "codec/kodra.h"

namespace kodra::testing {

struct KodraLibrary {
    void* module = nullptr;
    mp3_EncOpen_fn EncOpen = nullptr;
    mp3_EncEncode_fn EncEncode = nullptr;
    mp3_EncGetSupportedFormatList_fn EncGetSupportedFormatList = nullptr;
    mp3_EncSetOutputFormat_fn EncSetOutputFormat = nullptr;
    mp3_EncGetCurrentConfiguration_fn EncGetCurrentConfiguration = nullptr;
    mp3_EncSetConfiguration_fn EncSetConfiguration = nullptr;
    mp3_EncClose_fn EncClose = nullptr;
    mp3_DecOpen_fn DecOpen = nullptr;
    mp3_DecOpenEx_fn DecOpenEx = nullptr;
    mp3_DecClose_fn DecClose = nullptr;
    mp3_DecReset_fn DecReset = nullptr;
    mp3_DecDecode_fn DecDecode = nullptr;
    mp3_DecFill_fn DecFill = nullptr;
    mp3_DecGetInputFree_fn DecGetInputFree = nullptr;
    mp3_DecGetInputLeft_fn DecGetInputLeft = nullptr;
    mp3_DecSetInputEof_fn DecSetInputEof = nullptr;
    mp3_DecIsEof_fn DecIsEof = nullptr;
    mp3_DecGetErrorText_fn DecGetErrorText = nullptr;
};

// "libkodra.so" loaded once for the test process; a test that calls it fails
// (rather than crashes) when the library or one of its exports is missing.
const KodraLibrary& kodra();

// Path of the library file as built.
const char* libraryFile();

} // namespace kodra::testing
