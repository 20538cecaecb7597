// The reader and its floor in one process, one after the other, on the same file through
// the same kind of stream (text mode, the program's block size): a process of its own
// for each would add the machine's differences between processes to their ratio.
// Prints the seconds of each. Usage: reader_and_floor PATH
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "number_reader.h"

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: reader_and_floor PATH\n", stderr);
        return 2;
    }
    std::vector<char> block(kProgramBlockSize);
    LARGE_INTEGER start, read, summed;
    QueryPerformanceCounter(&start);
    {
        std::ifstream file(argv[1]);
        if (!file) {
            std::fprintf(stderr, "reader_and_floor: cannot open %s\n", argv[1]);
            return 1;
        }
        unsigned checksum = 0;  // touches what was read, as any reader must
        for (;;) {
            file.read(block.data(), static_cast<std::streamsize>(block.size() - 1));
            const std::streamsize got = file.gcount();
            if (got <= 0) break;
            checksum += static_cast<unsigned char>(block[static_cast<std::size_t>(got) - 1]);
        }
        if (checksum == 1) std::puts("");  // keeps the loop
    }
    QueryPerformanceCounter(&read);
    float total = 0.0f;
    {
        std::ifstream file(argv[1]);
        total = SumNumbers(file, block.data(), block.size()).total;
    }
    QueryPerformanceCounter(&summed);
    std::printf("floor_seconds %.6f\nreader_seconds %.6f\ntotal %g\n", Seconds(start, read), Seconds(read, summed),
                static_cast<double>(total));
    return 0;
}
