/*
 * Turns bytes into hexadecimal text. toHexString formats the bytes directly in upper case, while
 * md5 first hashes them through an OpenSSL digest context and then formats the digest in lower
 * case. Both share hexDigits, which takes its digit alphabet as an argument.
 */
#include "QXUtility/Categories/Data+QXUtility.h"

#include <openssl/evp.h>

#include <memory>

namespace QXCategories {

namespace {

// The high nibble comes first, so 0xAF gives digits[10] and then digits[15]; digits must hold at
// least 16 characters.
std::string hexDigits(std::span<const std::uint8_t> data, const char* digits) {
    std::string out;
    out.reserve(data.size() * 2);
    for (const auto byte : data) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

}  // namespace

std::string toHexString(std::span<const std::uint8_t> data) { return hexDigits(data, "0123456789ABCDEF"); }

std::string md5(std::span<const std::uint8_t> data) {
    // The unique_ptr frees the context on every return, including after each failed step.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        // A context that could not be made, or any failed init, update or final step, gives the
        // empty text rather than a partial digest.
        return {};
    }
    return hexDigits(std::span<const std::uint8_t>(digest, size), "0123456789abcdef");
}

}  // namespace QXCategories
