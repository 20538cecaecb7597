// Fuzz target: on any bytes, the reader must agree with a deliberately simple reference
// reading (gather a number's text, strtod, narrow to float), whatever the block size.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "number_reader.h"
#include "scan_levels.h"

namespace {

struct Reference {
    float total = 0.0f;
    bool invalid = false;
    unsigned long long line = 0;
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Reference ReadByReference(const std::string& s)
{
    Reference r;
    unsigned long long line = 1;
    std::size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        // A line feed, a carriage return and line feed, or a carriage return alone ends a line.
        for (; i < s.size() && IsSpace(s[i]); ++i)
            line += s[i] == '\r' || (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'));
        if (i == s.size()) return r;
        std::string text;
        auto take = [&] { text += s[i++]; };
        if (s[i] == '+' || s[i] == '-') take();
        int digits = 0;
        while (i < s.size() && IsDigit(s[i])) take(), ++digits;
        if (i < s.size() && s[i] == '.') {
            take();
            while (i < s.size() && IsDigit(s[i])) take(), ++digits;
        }
        bool ok = digits > 0;
        if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            take();
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) take();
            int exponentDigits = 0;
            while (i < s.size() && IsDigit(s[i])) take(), ++exponentDigits;
            ok = exponentDigits > 0;
        }
        if (!ok) {
            r.invalid = true;
            r.line = line;
            return r;
        }
        r.total = r.total + static_cast<float>(std::strtod(text.c_str(), nullptr));
    }
}

std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

bool SameTotal(float a, float b) { return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b); }

constexpr std::size_t kBlockSizes[] = {kMinimumBlockSize, 17, 31, 64, 1000, 65536};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the block size, so that numbers fall across block edges, and
    // the copy of the fast path, among those the processor runs.
    constexpr std::size_t kSizes = sizeof kBlockSizes / sizeof kBlockSizes[0];
    const std::size_t blockSize = kBlockSizes[data[0] % kSizes];
    const ScanLevel* level = &kScanLevels[data[0] / kSizes % 3];
    if (!level->supported()) level = &kScanLevels[0];
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::istringstream in(content);
    std::vector<char> block(blockSize);
    const SumOutcome got = SumNumbers(in, block.data(), block.size(), *level);
    const Reference expected = ReadByReference(content);

    const bool invalid = got.end == SumEnd::InvalidText;
    if (got.end == SumEnd::ReadError || invalid != expected.invalid || (invalid && got.invalidLine != expected.line) ||
        !SameTotal(got.total, expected.total))
        std::abort();
    return 0;
}
