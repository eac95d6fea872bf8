/* The exported interface of the codec library libkodra.so: an MPEG audio
 * Layer III encoder (seven mp3_Enc* functions) and decoder (eleven mp3_Dec*
 * functions) behind a flat C interface.
 *
 * The library is loaded at run time by file name; the function pointer types
 * at the end are what a loader binds with dlsym. Every function uses C
 * linkage and 32-bit integers; handles are opaque pointers. No function
 * throws: failures are reported by the results documented here. Records are
 * little-endian and packed as listed (sizes are checked below). */
#ifndef KODRA_KODRA_H
#define KODRA_KODRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One output format: rate in Hz, 1 or 2 channels, bits per second (0 means
 * "not specified"). */
typedef struct OutputFormat {
    int32_t SampleRate;
    int32_t Channels;
    int32_t BitRate;
} OutputFormat;

#define KODRA_MAX_FORMATS 64

/* The formats an encoder can produce from its input; lives inside the
 * encoder and stays valid until the next call that rebuilds it or until the
 * encoder is closed. Only the first Count entries are valid. */
typedef struct SupportedFormatList {
    int32_t Count;
    OutputFormat Formats[KODRA_MAX_FORMATS];
} SupportedFormatList;

/* The 48-byte encoder configuration. Defaults after mp3_EncOpen are
 * 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0.0, 0. */
typedef struct EncoderConfiguration {
    /* 0 = interleaved 16-bit signed PCM, 1 = interleaved 32-bit floats on
     * the 16-bit scale (-32768 to 32767). */
    int32_t InputFormat;
    /* Channel mode of the encoded stream when it has two channels:
     * 0 = stereo, 1 = joint stereo, 2 = dual channel. */
    int32_t StereoMode;
    /* 0 switches the bit reservoir off (every frame carries its own data). */
    int32_t OptionWord2;
    /* Kept as given; no meaning in this encoder. */
    int32_t OptionWord3;
    /* Nonzero enforces strict ISO frame sizes and lets mp3_EncSetOutputFormat
     * retry a bit-rate-only request with one channel. */
    int32_t OptionWord4;
    /* Kept as given; no meaning in this encoder. */
    int32_t OptionWord5;
    /* 0 = constant bit rate; 1 to 100 = variable bit rate at that quality
     * (100 is the best). */
    int32_t VbrQuality;
    /* Frame header flags: copyright, original, CRC protection. */
    int32_t HeaderBit0;
    int32_t HeaderBit1;
    int32_t HeaderBit2;
    /* Hz; above 0 asks for this low-pass frequency. After every (re)start the
     * encoder writes back the frequency it actually uses. */
    float LowpassFrequency;
    /* Samples of the output rate by which the decoded stream lags the input,
     * not counting the decoder's own delay; written by the encoder. */
    int32_t EncoderDelay;
} EncoderConfiguration;

/* Decoder status codes. The two top bits give the class: 00 success,
 * 01 information, 10 warning, 11 error (the I/O codes carry class 10). */
#define KODRA_SUCCESS 0x00000000u
#define KODRA_ERROR_PARAMETER 0xC0000001u
#define KODRA_ERROR_MEMORY 0xC0000002u
#define KODRA_ERROR_HANDLE 0xC0000003u
#define KODRA_IO_ERROR_GENERIC 0x80010001u
#define KODRA_IO_ERROR_OPEN 0x80010002u
#define KODRA_IO_ERROR_CLOSE 0x80010003u
#define KODRA_IO_ERROR_READ 0x80010004u
#define KODRA_INFO_CRC 0x41010001u
#define KODRA_INFO_MAIN_DATA 0x41010002u
#define KODRA_ERROR_DECODER 0xC1010001u
#define KODRA_ERROR_WRONG_LAYER 0xC1010002u
#define KODRA_ERROR_BUFFER_TOO_SMALL 0xC1010003u
#define KODRA_WARNING_SYNC_SEARCHED 0x81010001u
#define KODRA_WARNING_SYNC_LOST 0x81010002u
#define KODRA_WARNING_NEED_DATA 0x81010003u
#define KODRA_WARNING_EOF 0x81010004u

/* Size of the decoder's own input ring (mp3_DecOpen); a caller's ring
 * (mp3_DecOpenEx) is a power of two from the minimum to the maximum. */
#define KODRA_DEFAULT_RING_BYTES 8192
#define KODRA_MIN_RING_BYTES 2048
#define KODRA_MAX_RING_BYTES 65536

/* ---- Encoder ----
 * Order of calls: mp3_EncOpen; optionally the format list, the set calls and
 * the configuration (each set call restarts the encoder, so they come before
 * the first encoded byte); mp3_EncEncode with input, repeatedly; then
 * mp3_EncEncode with length 0 until it returns 0 (flush); mp3_EncClose.
 * An encoder is used by one thread at a time. */

/* New encoder for interleaved PCM of that rate (Hz) and channel count (1 or
 * 2); quality 0 (best, slowest), 1 or 2. Null on bad arguments, when memory
 * runs out or when the engine cannot be set up. */
void* mp3_EncOpen(int32_t sampleRate, int32_t channels, int32_t quality);

/* Encodes input (length in bytes; 0 ends the input and flushes). *consumed
 * receives the input bytes taken: the caller offers the rest again. Returns
 * the bytes of whole frames written to output (0: more input needed, or
 * nothing left after a flush), or -1 on error (bad handle or pointer, output
 * smaller than 7920 bytes when frames are due, engine failure). */
int32_t mp3_EncEncode(void* handle, const void* input, int32_t length, int32_t* consumed,
                      void* output, int32_t outputSize);

/* Formats this encoder can produce from its input, rebuilt on every call;
 * null for a bad handle. */
const SupportedFormatList* mp3_EncGetSupportedFormatList(void* handle);

/* 1 when the format was accepted and the encoder restarted, else 0 (and the
 * encoder is left as it was). A rate must be a Layer III rate no higher than
 * the input's, and a bit rate one of the Layer III table of the rate's MPEG
 * version. SampleRate 0 with a BitRate asks the encoder to choose rate and
 * channels for that bit rate. */
int32_t mp3_EncSetOutputFormat(void* handle, const OutputFormat* format);

/* The current configuration (read-only); null for a bad handle. */
const EncoderConfiguration* mp3_EncGetCurrentConfiguration(void* handle);

/* 1 when accepted and the encoder restarted, else 0 (encoder unchanged). */
int32_t mp3_EncSetConfiguration(void* handle, const EncoderConfiguration* configuration);

/* 1 after closing and freeing the encoder; 0 for a bad handle. */
int32_t mp3_EncClose(void* handle);

/* ---- Decoder ----
 * Order of calls: open; fill the input ring (mp3_DecFill, with
 * mp3_DecGetInputFree for the room) and decode frames (mp3_DecDecode) until
 * it answers KODRA_WARNING_NEED_DATA; at the end of the input
 * mp3_DecSetInputEof, then decode until mp3_DecIsEof; close.
 * quality: output rate = stream rate >> quality (0, 1 or 2);
 * resolution: nonzero gives unsigned 8-bit samples, else signed 16-bit;
 * downMix: nonzero gives one channel, else the stream's channels. */

/* Status; on success *handle receives the new decoder. */
uint32_t mp3_DecOpen(void** handle, int32_t quality, int32_t resolution, int32_t downMix);

/* As mp3_DecOpen, but the decoder uses the caller's buffer as its input ring
 * (a power of two from 2048 to 65536 bytes; it must outlive the decoder).
 * *handle is set to null first. */
uint32_t mp3_DecOpenEx(void** handle, void* ring, int32_t ringBytes, int32_t quality,
                       int32_t resolution, int32_t downMix);

uint32_t mp3_DecClose(void* handle);

/* Clears the input, the end-of-stream state and the decoder state. */
uint32_t mp3_DecReset(void* handle);

/* Decodes the next frame into output; *written receives the PCM bytes. A
 * frame that does not fit gives KODRA_ERROR_BUFFER_TOO_SMALL and is kept for
 * the next call. */
uint32_t mp3_DecDecode(void* handle, void* output, int32_t outputSize, int32_t* written);

/* Copies as many input bytes as fit into the ring; *taken receives them. */
uint32_t mp3_DecFill(void* handle, const void* input, int32_t length, int32_t* taken);

/* Free room of the input ring in bytes. */
uint32_t mp3_DecGetInputFree(void* handle, int32_t* bytes);

/* Input bytes given but not yet decoded. */
uint32_t mp3_DecGetInputLeft(void* handle, int32_t* bytes);

/* Marks the end of the input stream. */
uint32_t mp3_DecSetInputEof(void* handle);

/* Nonzero once decoding has reached the end of the input stream (after
 * KODRA_WARNING_EOF), and for a null handle. */
int32_t mp3_DecIsEof(void* handle);

/* Static text of a status code; never null, never to be freed. */
const char* mp3_DecGetErrorText(uint32_t status);

/* Function pointer types for binding the exports by name. */
typedef void* (*mp3_EncOpen_fn)(int32_t, int32_t, int32_t);
typedef int32_t (*mp3_EncEncode_fn)(void*, const void*, int32_t, int32_t*, void*, int32_t);
typedef const SupportedFormatList* (*mp3_EncGetSupportedFormatList_fn)(void*);
typedef int32_t (*mp3_EncSetOutputFormat_fn)(void*, const OutputFormat*);
typedef const EncoderConfiguration* (*mp3_EncGetCurrentConfiguration_fn)(void*);
typedef int32_t (*mp3_EncSetConfiguration_fn)(void*, const EncoderConfiguration*);
typedef int32_t (*mp3_EncClose_fn)(void*);
typedef uint32_t (*mp3_DecOpen_fn)(void**, int32_t, int32_t, int32_t);
typedef uint32_t (*mp3_DecOpenEx_fn)(void**, void*, int32_t, int32_t, int32_t, int32_t);
typedef uint32_t (*mp3_DecClose_fn)(void*);
typedef uint32_t (*mp3_DecReset_fn)(void*);
typedef uint32_t (*mp3_DecDecode_fn)(void*, void*, int32_t, int32_t*);
typedef uint32_t (*mp3_DecFill_fn)(void*, const void*, int32_t, int32_t*);
typedef uint32_t (*mp3_DecGetInputFree_fn)(void*, int32_t*);
typedef uint32_t (*mp3_DecGetInputLeft_fn)(void*, int32_t*);
typedef uint32_t (*mp3_DecSetInputEof_fn)(void*);
typedef int32_t (*mp3_DecIsEof_fn)(void*);
typedef const char* (*mp3_DecGetErrorText_fn)(uint32_t);

#ifdef __cplusplus
}
static_assert(sizeof(OutputFormat) == 12);
static_assert(sizeof(SupportedFormatList) == 4 + 64 * 12);
static_assert(sizeof(EncoderConfiguration) == 48);
#endif

#endif
