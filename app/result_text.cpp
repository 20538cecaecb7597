#include "result_text.h"

#include <cstdio>

void FormatSum(char* buffer, std::size_t size, float total)
{
    std::snprintf(buffer, size, "A soma \xE9: %f", static_cast<double>(total));  // "A soma é: %f"
}

void FormatInvalidLine(char* buffer, std::size_t size, unsigned long long line)
{
    // "O arquivo contém um valor inválido na linha %llu"
    std::snprintf(buffer, size, "O arquivo cont\xE9m um valor inv\xE1lido na linha %llu", line);
}
