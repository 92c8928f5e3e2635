#pragma once
// The parent PIN's salted, stretched hash. The PIN itself is never stored, logged or kept
// longer than the call that hashes it.
#include <string>
#include <string_view>

namespace mirevo::pin {

inline constexpr int kHashRounds = 50000;

// SHA-256 of the UTF-8 bytes of salt + ":" + pin, then 49999 more SHA-256 rounds over the
// previous 32-byte digest; returned as 64 lower-case hexadecimal characters. Returns an
// empty string only when the digest library fails (which then matches no stored hash).
std::string pinHash(std::string_view salt, std::string_view pin);

// A fresh salt: 64 lower-case hexadecimal characters from the system's secure random source
// (falling back to a digest of the time, process id and a heap address if it is unavailable).
std::string newSalt();

// A PIN is 4 to 8 ASCII digits.
bool isValidPin(std::string_view pin);

// Constant-time equality of two hash texts (the length is not secret).
bool sameHash(std::string_view a, std::string_view b);

}  // namespace mirevo::pin
