// The 18 exported functions. Each one turns bad arguments and every failure,
// including exceptions from inside the library, into its documented result.
#include "codec/encoder_instance.h"
#include "codec/kodra.h"
#include "codec/mp3_decoder.h"

#include <new>

// extern "C" keeps the names unmangled, and default visibility exports them even when the library
// hides symbols by default.
#define KODRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Null is refused at once; any other handle is used only when isValid() finds the encoder tag.
kodra::EncoderInstance* encoderOf(void* handle) {
    auto* instance = static_cast<kodra::EncoderInstance*>(handle);
    return instance && instance->isValid() ? instance : nullptr;
}

// Runs body on the encoder behind handle: a missing encoder and anything
// thrown inside give the function's failure result.
template <typename Result, typename Body>
Result onEncoder(void* handle, Result failure, Body&& body) {
    kodra::EncoderInstance* instance = encoderOf(handle);
    if (!instance) {
        return failure;
    }
    // Catching everything keeps exceptions from crossing the C boundary, and the caller gets the
    // same failure value as for a bad handle.
    try {
        return body(*instance);
    } catch (...) {
        return failure;
    }
}

// Decoder handles are documented as unchecked; a null one (or one that is
// plainly not a decoder) is still refused rather than followed.
kodra::Mp3Decoder* decoderOf(void* handle) {
    auto* decoder = static_cast<kodra::Mp3Decoder*>(handle);
    return decoder && decoder->isValid() ? decoder : nullptr;
}

// Runs body on the decoder behind handle: a missing decoder and anything
// thrown inside become status codes.
template <typename Body> uint32_t onDecoder(void* handle, Body&& body) {
    kodra::Mp3Decoder* decoder = decoderOf(handle);
    if (!decoder) {
        return KODRA_ERROR_HANDLE;
    }
    // Allocation failures become KODRA_ERROR_MEMORY and anything else thrown becomes
    // KODRA_ERROR_DECODER, while the body's own status passes through.
    try {
        return body(*decoder);
    } catch (const std::bad_alloc&) {
        return KODRA_ERROR_MEMORY;
    } catch (...) {
        return KODRA_ERROR_DECODER;
    }
}

// Shared by the two input-count exports, with count pointing at a const Mp3Decoder getter; a bad
// handle is reported before a null bytes pointer.
uint32_t reportCount(void* handle, int32_t* bytes, int32_t (kodra::Mp3Decoder::*count)() const) {
    return onDecoder(handle, [&](kodra::Mp3Decoder& decoder) {
        if (!bytes) {
            return KODRA_ERROR_PARAMETER;
        }
        *bytes = (decoder.*count)();
        return KODRA_SUCCESS;
    });
}

// True for positive values with a single bit set: 4096 & 4095 is 0, so 4096 passes, while 3000 &
// 2999 is non-zero, and 0 and negatives fail.
bool isPowerOfTwo(int32_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// Checks quality for both open exports and writes *handle only on success, so on failure
// mp3_DecOpen leaves it as the caller had it, while mp3_DecOpenEx has already set it to null.
uint32_t openDecoder(void** handle, uint8_t* ring, int32_t ringBytes, int32_t quality,
                     int32_t resolution, int32_t downMix) {
    if (quality < 0 || quality > 2) {
        return KODRA_ERROR_PARAMETER;
    }
    try {
        std::unique_ptr<kodra::Mp3Decoder> decoder;
        const uint32_t status =
            kodra::Mp3Decoder::create(&decoder, ring, static_cast<uint32_t>(ringBytes), quality,
                                      resolution != 0, downMix != 0);
        if (status == KODRA_SUCCESS) {
            *handle = decoder.release();
        }
        return status;
    } catch (const std::bad_alloc&) {
        return KODRA_ERROR_MEMORY;
    } catch (...) {
        return KODRA_ERROR_DECODER;
    }
}

struct StatusText {
    uint32_t status;
    const char* text;
};

// Searched linearly by mp3_DecGetErrorText; each entry pairs a status with a static string.
constexpr StatusText kStatusTexts[] = {
    {KODRA_SUCCESS, "(Za3Dod) success: no error"},
    {KODRA_ERROR_PARAMETER, "(Za3Dod) error: at least one parameter is wrong"},
    {KODRA_ERROR_MEMORY, "(Za3Dod) error: not enough memory"},
    {KODRA_ERROR_HANDLE, "(Za3Dod) error: invalid handle"},
    {KODRA_IO_ERROR_GENERIC, "(Za3Dod) error: I/O - generic error"},
    {KODRA_IO_ERROR_OPEN, "(Za3Dod) error: I/O - open failed"},
    {KODRA_IO_ERROR_CLOSE, "(Za3Dod) error: I/O - close failed"},
    {KODRA_IO_ERROR_READ, "(Za3Dod) error: I/O - read error"},
    {KODRA_INFO_CRC, "(Za3Dod) info: Decoder - CRC error"},
    {KODRA_INFO_MAIN_DATA, "(Za3Dod) info: Decoder - not enough main data present"},
    {KODRA_ERROR_DECODER, "(Za3Dod) error: Decoder - generic error"},
    {KODRA_ERROR_WRONG_LAYER, "(Za3Dod) error: Decoder - wrong MPEG layer"},
    {KODRA_ERROR_BUFFER_TOO_SMALL, "(Za3Dod) error: Decoder - buffer is too small"},
    {KODRA_WARNING_SYNC_SEARCHED, "(Za3Dod) warning: Decoder - sync searched"},
    {KODRA_WARNING_SYNC_LOST, "(Za3Dod) warning: Decoder - sync lost"},
    {KODRA_WARNING_NEED_DATA, "(Za3Dod) warning: Decoder - sync need data"},
    {KODRA_WARNING_EOF, "(Za3Dod) warning: Decoder - sync eof"},
};

} // namespace

KODRA_EXPORT void* mp3_EncOpen(int32_t sampleRate, int32_t channels, int32_t quality) {
    try {
        // release() hands ownership to the caller, and mp3_EncClose deletes the handle; null comes
        // back for refused arguments, a failed engine set-up or an exception.
        return kodra::EncoderInstance::open(sampleRate, channels, quality).release();
    } catch (...) {
        return nullptr;
    }
}

KODRA_EXPORT int32_t mp3_EncEncode(void* handle, const void* input, int32_t length,
                                   int32_t* consumed, void* output, int32_t outputSize) {
    // Returns -1 for a bad handle or an exception, the same value as the encoder's own failures.
    return onEncoder(handle, int32_t{-1}, [&](kodra::EncoderInstance& encoder) {
        return encoder.encode(input, length, consumed, static_cast<uint8_t*>(output), outputSize);
    });
}

KODRA_EXPORT const SupportedFormatList* mp3_EncGetSupportedFormatList(void* handle) {
    // Null for a bad handle; otherwise a pointer into the encoder that the next call rebuilds.
    return onEncoder(handle, static_cast<const SupportedFormatList*>(nullptr),
                     [](kodra::EncoderInstance& encoder) { return encoder.supportedFormats(); });
}

KODRA_EXPORT int32_t mp3_EncSetOutputFormat(void* handle, const OutputFormat* format) {
    return onEncoder(handle, int32_t{0}, [&](kodra::EncoderInstance& encoder) {
        // A null format gives 0 without touching the encoder; the result is 1 only when the
        // encoder accepted the format and restarted.
        return format && encoder.setOutputFormat(*format) ? 1 : 0;
    });
}

KODRA_EXPORT const EncoderConfiguration* mp3_EncGetCurrentConfiguration(void* handle) {
    // The pointer is into the live encoder, so later set calls and restarts change what it shows,
    // and it is invalid after mp3_EncClose.
    return onEncoder(handle, static_cast<const EncoderConfiguration*>(nullptr),
                     [](kodra::EncoderInstance& encoder) { return encoder.configuration(); });
}

KODRA_EXPORT int32_t mp3_EncSetConfiguration(void* handle,
                                             const EncoderConfiguration* configuration) {
    return onEncoder(handle, int32_t{0}, [&](kodra::EncoderInstance& encoder) {
        return configuration && encoder.setConfiguration(*configuration) ? 1 : 0;
    });
}

KODRA_EXPORT int32_t mp3_EncClose(void* handle) {
    kodra::EncoderInstance* instance = encoderOf(handle);
    if (!instance) {
        return 0;
    }
    // Deleting runs the destructor, which stops the encoder and frees its engines; an unknown
    // handle gives 0 above.
    delete instance;
    return 1;
}

KODRA_EXPORT uint32_t mp3_DecOpen(void** handle, int32_t quality, int32_t resolution,
                                  int32_t downMix) {
    if (!handle) {
        return KODRA_ERROR_PARAMETER;
    }
    // create() gets no caller ring, only KODRA_DEFAULT_RING_BYTES.
    return openDecoder(handle, nullptr, KODRA_DEFAULT_RING_BYTES, quality, resolution, downMix);
}

KODRA_EXPORT uint32_t mp3_DecOpenEx(void** handle, void* ring, int32_t ringBytes, int32_t quality,
                                    int32_t resolution, int32_t downMix) {
    if (!handle) {
        return KODRA_ERROR_PARAMETER;
    }
    *handle = nullptr;
    // The order of checks matters: a ring under KODRA_MIN_RING_BYTES reports
    // KODRA_ERROR_BUFFER_TOO_SMALL even when the pointer is null, while a null, oversized or
    // non-power-of-two ring reports KODRA_ERROR_PARAMETER.
    if (ringBytes < KODRA_MIN_RING_BYTES) {
        return KODRA_ERROR_BUFFER_TOO_SMALL;
    }
    // The ring is addressed by masking, so its size must be a power of two.
    if (!ring || ringBytes > KODRA_MAX_RING_BYTES || !isPowerOfTwo(ringBytes)) {
        return KODRA_ERROR_PARAMETER;
    }
    return openDecoder(handle, static_cast<uint8_t*>(ring), ringBytes, quality, resolution,
                       downMix);
}

KODRA_EXPORT uint32_t mp3_DecClose(void* handle) {
    // Unlike mp3_DecIsEof, a bad handle here is reported as an error.
    kodra::Mp3Decoder* decoder = decoderOf(handle);
    if (!decoder) {
        return KODRA_ERROR_HANDLE;
    }
    delete decoder;
    return KODRA_SUCCESS;
}

KODRA_EXPORT uint32_t mp3_DecReset(void* handle) {
    return onDecoder(handle, [](kodra::Mp3Decoder& decoder) { return decoder.reset(); });
}

KODRA_EXPORT uint32_t mp3_DecDecode(void* handle, void* output, int32_t outputSize,
                                    int32_t* written) {
    // *written is cleared before the buffer check, so it reads 0 after any parameter error; a size
    // of 0 with a non-null buffer is still passed to decode().
    return onDecoder(handle, [&](kodra::Mp3Decoder& decoder) {
        if (!written) {
            return KODRA_ERROR_PARAMETER;
        }
        *written = 0;
        if (!output || outputSize < 0) {
            return KODRA_ERROR_PARAMETER;
        }
        return decoder.decode(static_cast<uint8_t*>(output), outputSize, written);
    });
}

KODRA_EXPORT uint32_t mp3_DecFill(void* handle, const void* input, int32_t length, int32_t* taken) {
    // A length of 0 with a null input is allowed. Success does not mean every byte was taken;
    // *taken holds what fill() accepted.
    return onDecoder(handle, [&](kodra::Mp3Decoder& decoder) {
        if (!taken) {
            return KODRA_ERROR_PARAMETER;
        }
        *taken = 0;
        if (length < 0 || (length > 0 && !input)) {
            return KODRA_ERROR_PARAMETER;
        }
        *taken = decoder.fill(static_cast<const uint8_t*>(input), length);
        return KODRA_SUCCESS;
    });
}

KODRA_EXPORT uint32_t mp3_DecGetInputFree(void* handle, int32_t* bytes) {
    return reportCount(handle, bytes, &kodra::Mp3Decoder::inputFree);
}

KODRA_EXPORT uint32_t mp3_DecGetInputLeft(void* handle, int32_t* bytes) {
    return reportCount(handle, bytes, &kodra::Mp3Decoder::inputLeft);
}

KODRA_EXPORT uint32_t mp3_DecSetInputEof(void* handle) {
    return onDecoder(handle, [](kodra::Mp3Decoder& decoder) {
        decoder.setInputEof();
        return KODRA_SUCCESS;
    });
}

// A bad handle reports end of stream, so a loop that polls for the end stops rather than waiting.
KODRA_EXPORT int32_t mp3_DecIsEof(void* handle) {
    kodra::Mp3Decoder* decoder = decoderOf(handle);
    return !decoder || decoder->isEof() ? 1 : 0;
}

// Returns a static string that the caller must not free; a status not in the table gets the
// fallback text.
KODRA_EXPORT const char* mp3_DecGetErrorText(uint32_t status) {
    for (const StatusText& entry : kStatusTexts) {
        if (entry.status == status) {
            return entry.text;
        }
    }
    return "(Za3Dod) unknown SSC";
}
