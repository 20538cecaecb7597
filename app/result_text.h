// The worker's two result texts, formatted into the caller's buffer.
#pragma once

#include <cstddef>

// Size of the worker's message buffer; the longest finite sum needs 58 bytes.
constexpr std::size_t kMessageBufferSize = 304;

// "A soma é: <total>", the total in fixed notation with six fraction digits.
void FormatSum(char* buffer, std::size_t size, float total);

// "O arquivo contém um valor inválido na linha <line>".
void FormatInvalidLine(char* buffer, std::size_t size, unsigned long long line);
