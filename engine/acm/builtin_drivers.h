#pragma once
// The drivers our compression manager is built with, in the order they are
// asked.

#include "engine/acm/acm_driver.h"

#include <memory>
#include <vector>

namespace engine::acm {

/// PCM to PCM: 8/16 bits, 1/2 channels, 4000..100000 Hz; rate changes
/// through libsoxr.
std::shared_ptr<const AcmDriver> makePcmDriver();
/// CCITT A-law (tag 6) and mu-law (tag 7) to 16-bit PCM.
std::shared_ptr<const AcmDriver> makeG711Driver();
/// IMA ADPCM (tag 17, 4 bits) to 16-bit PCM.
std::shared_ptr<const AcmDriver> makeImaAdpcmDriver();
/// Microsoft ADPCM (tag 2) to 16-bit PCM.
std::shared_ptr<const AcmDriver> makeMsAdpcmDriver();
/// GSM 6.10 in 65-byte blocks (tag 49) to 16-bit PCM, through libgsm.
std::shared_ptr<const AcmDriver> makeGsmDriver();
/// MPEG audio Layer I to III (tags 80 and 85) to 16-bit PCM, through libmpg123.
std::shared_ptr<const AcmDriver> makeMpegDriver();
/// WAVE_FORMAT_EXTENSIBLE whose sub-format is 8- or 16-bit PCM, read as PCM.
std::shared_ptr<const AcmDriver> makeExtensiblePcmDriver();
/// 24/32-bit integer and 32/64-bit float samples (plain or extensible
/// records, 1 or 2 channels) to 16-bit PCM.
std::shared_ptr<const AcmDriver> makeWidePcmDriver();

/// 16-bit PCM to A-law and to mu-law, each code the one nearest the sample.
std::vector<std::shared_ptr<const AcmDriver>> makeG711Encoders();
/// 16-bit PCM to IMA ADPCM (256 bytes a channel per 11025 Hz).
std::shared_ptr<const AcmDriver> makeImaAdpcmEncoder();
/// 16-bit PCM to Microsoft ADPCM with the seven standard predictor pairs.
std::shared_ptr<const AcmDriver> makeMsAdpcmEncoder();
/// 16-bit mono PCM to GSM 6.10 in 65-byte blocks, through libgsm.
std::shared_ptr<const AcmDriver> makeGsmEncoder();

} // namespace engine::acm
