#include "ui/core/crypto.hpp"

#include <gtest/gtest.h>

namespace kobel {

namespace {
std::string hex(const std::string& o) {
  static const char* c = "0123456789abcdef";
  std::string r;
  for (unsigned char b : o) r += {c[b >> 4], c[b & 15]};
  return r;
}
}  // namespace

// Published vectors: FIPS 180-2 (SHA-256 "abc"), RFC 7914 §11 (PBKDF2-HMAC-SHA-256),
// McGrew and Viega's GCM test case 14 (AES-256, zero key, vector and block).
TEST(Crypto, VecteursPublies) {
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(deriverCle("passwd", "salt", 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  std::string cle(32, '\0'), iv(12, '\0');
  std::string chiffre = chiffrerAesGcm(cle, iv, std::string(16, '\0'));
  EXPECT_EQ(hex(chiffre), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(dechiffrerAesGcm(cle, iv, chiffre), std::string(16, '\0'));
  // One changed bit anywhere, or another key: refused, never garbage.
  for (size_t i : {0u, 15u, 16u, 31u}) {
    std::string abime = chiffre;
    abime[i] ^= 1;
    EXPECT_FALSE(dechiffrerAesGcm(cle, iv, abime)) << i;
  }
  EXPECT_FALSE(dechiffrerAesGcm(std::string(31, '\0') + "\x01", iv, chiffre));
  EXPECT_FALSE(dechiffrerAesGcm(cle, iv, chiffre.substr(0, 15)));
}

TEST(Crypto, Base64CommeUnNavigateur) {
  using namespace std::string_literals;
  struct Cas {
    std::string clair, base64;
  } cas[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
             {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00"s, "//4A"}};
  for (const auto& c : cas) {
    EXPECT_EQ(versBase64(c.clair), c.base64);
    EXPECT_EQ(depuisBase64(c.base64), c.clair) << c.base64;
  }
  // Read like atob: white space ignored, padding optional; the rest refused.
  EXPECT_EQ(depuisBase64(" Zm9v\nYmE "), "fooba");
  EXPECT_EQ(depuisBase64("Zg"), "f");
  for (const char* faux : {"Z", "Zg=", "Zg===", "Zg==Zg==", "Zm9v!", "Zm-_"}) EXPECT_FALSE(depuisBase64(faux)) << faux;
}

}  // namespace kobel
