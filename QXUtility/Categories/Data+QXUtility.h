#pragma once

#include <cstdint>
#include <span>
#include <string>

// Operations the library adds to byte blocks.
namespace QXCategories {

// Every byte as two upper-case hexadecimal digits, no separators: {0x0A, 0xFF, 0x00} -> "0AFF00".
std::string toHexString(std::span<const std::uint8_t> data);

// The MD5 digest of all the bytes as 32 lower-case hexadecimal digits.
std::string md5(std::span<const std::uint8_t> data);

}  // namespace QXCategories
