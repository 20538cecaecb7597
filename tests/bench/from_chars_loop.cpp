// The anchor the program is measured against: the file's bytes already in memory (read
// in text mode, as the program sees them), summed by a plain loop of the standard
// library's conversion to double, narrowed to float and added in order. Only the loop is
// timed. Prints its seconds and the sum.
// Usage: from_chars_loop PATH
#include <windows.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: from_chars_loop PATH\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "from_chars_loop: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const char* p = text.data();
    const char* const last = p + text.size();
    float total = 0.0f;
    for (;;) {
        while (p < last && (*p == ' ' || static_cast<unsigned char>(*p - '\t') <= '\r' - '\t')) ++p;
        if (p == last) break;
        // from_chars takes no plus sign.
        const bool plus = *p == '+';
        double value = 0.0;
        const auto result = std::from_chars(p + (plus ? 1 : 0), last, value);
        if (result.ec != std::errc()) {
            std::fprintf(stderr, "from_chars_loop: not a number at byte %lld\n",
                         static_cast<long long>(p - text.data()));
            return 1;
        }
        total = total + static_cast<float>(value);
        p = result.ptr;
    }
    QueryPerformanceCounter(&end);
    std::printf("loop_seconds %.6f\nsum %f\n",
                static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart),
                static_cast<double>(total));
    return 0;
}
