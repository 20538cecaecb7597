#include "number_reader.h"

#include <algorithm>
#include <cstring>

#include "exact_number.h"
#include "floating_point_state.h"
#include "line_ends.h"
#include "scan_levels.h"
#include "white_space.h"

// Each addition and each narrowing must round to float exactly once; an x87 build
// would keep excess precision in registers and give other sums.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "float arithmetic must be evaluated in its own precision (build with -msse2 -mfpmath=sse)"
#endif

namespace {

using exact_number::Scan;
using exact_number::Token;

// The block and the part of it not read yet, followed by a sentinel.
struct Input {
    std::istream& stream;
    char* block = nullptr;
    std::size_t size = 0;
    const char* pos = nullptr;
    const char* end = nullptr;
    bool atEnd = false;            // the stream has nothing more to give
    bool failed = false;           // ... because a read failed, not because the data ended
    line_ends::LineEnds lineEnds;  // in what the block held before `block`
};

// Ends every scan of a block: it belongs to no number and is no white space.
constexpr char kSentinel = '\0';

// Moves [keepFrom, end) to the front of the block and reads after it. False once the
// stream has nothing more to give: its end, or a read error, which `failed` tells apart.
// A read that fails delivers nothing: the stream reports no count once it turns bad.
bool Refill(Input& input, const char* keepFrom)
{
    line_ends::CountLineEnds(input.block, keepFrom, input.lineEnds);
    const auto kept = static_cast<std::size_t>(input.end - keepFrom);
    std::memmove(input.block, keepFrom, kept);
    input.pos = input.block;
    std::streamsize got = 0;
    if (!input.atEnd) {
        try {
            // The last byte of the block is kept for the sentinel.
            input.stream.read(input.block + kept, static_cast<std::streamsize>(input.size - 1 - kept));
            // The end of the data sets eof and fail; only a failed read sets bad.
            input.failed = input.stream.bad();
            got = input.failed ? 0 : input.stream.gcount();
        } catch (...) {
            input.failed = true;
        }
        if (got == 0) input.atEnd = true;
    }
    char* const end = input.block + kept + got;
    *end = kSentinel;
    input.end = end;
    return got > 0;
}

// A number longer than half a block, read across as many blocks as it takes.
Token ReadAcrossBlocks(Input& input)
{
    exact_number::LongNumber n;
    const char* p = input.pos;
    for (;;) {
        const Scan scan = exact_number::Feed(n, p, input.end);
        if (scan == Scan::Invalid) return {Scan::Invalid, p, 0.0f};
        if (scan == Scan::Complete) return {Scan::Complete, p, exact_number::ValueOf(n)};
        if (!Refill(input, input.end)) {
            if (!exact_number::CanEndHere(n)) return {Scan::Invalid, input.end, 0.0f};
            return {Scan::Complete, input.end, exact_number::ValueOf(n)};
        }
        p = input.pos;
    }
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::ptrdiff_t kByteOrderMarkSize = 3;

// Where the data runs out: a failed read means the rest of the file was never seen.
SumOutcome Finished(const Input& input, float total)
{
    return {total, input.failed ? SumEnd::ReadError : SumEnd::EndOfData, 0};
}

// The line of `at`, counted from 1.
unsigned long long LineOf(const Input& input, const char* at)
{
    line_ends::LineEnds ends = input.lineEnds;
    line_ends::CountLineEnds(input.block, at, ends);
    return 1 + ends.count;
}

}  // namespace

SumOutcome SumNumbers(std::istream& in, char* block, std::size_t blockSize)
{
    return SumNumbers(in, block, blockSize, FastestScanLevel());
}

// NOLINTNEXTLINE(readability-non-const-parameter): the block is written, through `input`
SumOutcome SumNumbers(std::istream& in, char* block, std::size_t blockSize, const ScanLevel& level)
{
    const FloatingPointForReading floatingPoint;
    Input input{in, block, std::max(blockSize, kMinimumBlockSize), block, block, false, false, {}};
    float total = 0.0f;

    while (input.end - input.pos < kByteOrderMarkSize && Refill(input, input.pos)) {
    }
    if (input.end - input.pos >= kByteOrderMarkSize && std::memcmp(input.pos, kByteOrderMark, kByteOrderMarkSize) == 0)
        input.pos += kByteOrderMarkSize;

    for (;;) {
        for (;;) {
            input.pos = SkipWhiteSpace(input.pos);
            if (input.pos < input.end) break;
            if (!Refill(input, input.end)) return Finished(input, total);
        }

        // The fast path sums what it can; what it declines, the exact path reads.
        const char* const fastEnd = level.addTakenNumbers(input.pos, input.block, input.end, total);
        if (fastEnd != input.pos) {
            input.pos = fastEnd;
            continue;
        }

        Token token = exact_number::ReadInBlock(input.pos, input.end, input.atEnd);
        while (token.scan == Scan::NeedMore) {
            if (static_cast<std::size_t>(input.end - input.pos) > input.size / 2) {
                token = ReadAcrossBlocks(input);
                break;
            }
            Refill(input, input.pos);
            token = exact_number::ReadInBlock(input.pos, input.end, input.atEnd);
        }
        if (token.scan == Scan::Invalid) {
            // Cut short by the end of what was read: at a failed read, that is no text of the file's.
            if (input.failed && token.end == input.end) return Finished(input, total);
            return {total, SumEnd::InvalidText, LineOf(input, input.pos)};
        }
        total = total + token.value;
        input.pos = token.end;
    }
}
