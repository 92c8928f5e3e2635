#include "core/pin/pin_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>

namespace mirevo::pin {
namespace {

using Digest = std::array<unsigned char, 32>;

// Fetched once: looking the algorithm up on every round would cost more than hashing.
const EVP_MD* sha256() {
  static EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched ? fetched : EVP_sha256();
}

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool digest(EVP_MD_CTX* ctx, const void* data, std::size_t size, Digest& out) {
  unsigned int len = 0;
  return EVP_DigestInit_ex(ctx, sha256(), nullptr) == 1 && EVP_DigestUpdate(ctx, data, size) == 1 &&
         EVP_DigestFinal_ex(ctx, out.data(), &len) == 1 && len == out.size();
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string pinHash(std::string_view salt, std::string_view pin) {
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx) return {};
  std::string text;
  text.reserve(salt.size() + 1 + pin.size());
  text.append(salt).append(":").append(pin);
  Digest h{};
  bool ok = digest(ctx.get(), text.data(), text.size(), h);
  OPENSSL_cleanse(text.data(), text.size());
  for (int round = 1; ok && round < kHashRounds; ++round) {
    Digest next{};
    ok = digest(ctx.get(), h.data(), h.size(), next);
    h = next;
  }
  std::string out = ok ? hex(h.data(), h.size()) : std::string();
  OPENSSL_cleanse(h.data(), h.size());
  return out;
}

std::string newSalt() {
  Digest bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1) return hex(bytes.data(), bytes.size());
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  auto probe = std::make_unique<char>();
  const std::string text = std::to_string(nanos) + ":" + std::to_string(::getpid()) + ":" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(probe.get()));
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || !digest(ctx.get(), text.data(), text.size(), bytes)) return {};
  return hex(bytes.data(), bytes.size());
}

bool isValidPin(std::string_view pin) {
  if (pin.size() < 4 || pin.size() > 8) return false;
  for (char c : pin) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool sameHash(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace mirevo::pin
