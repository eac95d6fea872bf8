// Language texts come from a library a translator builds: any text may reach
// the checked formatter as a format, with the values a call passes.
#include "fuzz/fuzz_support.h"
#include "show/text_format.h"

#include <limits>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    // Up to four values; their kinds and integer values come from the input.
    const uint8_t kinds = input.byte();
    const int count = kinds & 3;
    static const std::string text = "Projector 3";
    std::vector<show::FormatArg> args;
    for (int i = 0; i < count; ++i) {
        const int kind = (kinds >> (2 + 2 * i)) & 3;
        const uint16_t raw = input.word();
        if (kind == 0)
            args.emplace_back(static_cast<int64_t>(static_cast<int16_t>(raw)) << (raw & 31));
        else if (kind == 1)
            args.emplace_back(raw & 1 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max());
        else if (kind == 2) {
            static const double extremes[] = {std::numeric_limits<double>::max(),
                                              -std::numeric_limits<double>::denorm_min(),
                                              std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN()};
            args.emplace_back(raw < 4 ? extremes[raw]
                                      : static_cast<double>(static_cast<int16_t>(raw)) * 1e-3 * (raw & 0xFF));
        }
        else
            args.emplace_back(std::string_view(text));
    }
    const auto rest = input.rest();
    show::FormatText(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), args);
    return 0;
}
