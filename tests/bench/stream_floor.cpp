// The floor under the program's reading: the same file through the same kind of stream
// (text mode, the program's block size), nothing parsed. Prints the seconds it took.
// Usage: stream_floor PATH
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "number_reader.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: stream_floor PATH\n", stderr);
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "stream_floor: cannot open %s\n", argv[1]);
        return 1;
    }
    // As the reader asks: the block less the byte it keeps for its sentinel.
    std::vector<char> block(kProgramBlockSize);
    unsigned long long bytes = 0;
    unsigned checksum = 0;  // touches what was read, as any reader must
    for (;;) {
        file.read(block.data(), static_cast<std::streamsize>(block.size() - 1));
        const std::streamsize got = file.gcount();
        if (got <= 0) break;
        bytes += static_cast<unsigned long long>(got);
        checksum += static_cast<unsigned char>(block[static_cast<std::size_t>(got) - 1]);
    }
    QueryPerformanceCounter(&end);
    std::printf("floor_seconds %.6f\nbytes %llu\nchecksum %u\n",
                static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart), bytes,
                checksum);
    return 0;
}
