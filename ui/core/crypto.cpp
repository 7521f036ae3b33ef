/*
 * Wraps OpenSSL for hashing, key derivation and AES-256-GCM, and adds its own base64 coding. An
 * encrypted text is the ciphertext followed by a 16-byte tag; the IV is not included, so the
 * caller has to keep it for decryption. Hashing, base64 encoding and encryption also exist in
 * pieces, for data that is not held whole: call `ajouter` as often as needed, then `hex` or
 * `finir` to end. The pieces give the same bytes as the one-call forms. OpenSSL failures are
 * thrown, whereas unreadable base64 or a refused decryption is reported in the result.
 */
#include "ui/core/crypto.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kobel {

namespace {
// OpenSSL takes unsigned bytes. The pointer borrows the view's memory and has no terminating zero,
// so the size must be passed along with it.
const unsigned char* octets(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Frees the cipher context on every way out, exceptions included. Creation can fail and leave `c`
// null, so users test it first; freeing null does nothing.
struct Contexte {
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  ~Contexte() { EVP_CIPHER_CTX_free(c); }
};

// 16 bytes is the full length of a GCM tag. Encryption and decryption both split the data by it,
// so changing it makes stored texts unreadable.
constexpr size_t TAILLE_TAG = 16;
}  // namespace

std::string sha256Hex(std::string_view donnees) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(donnees.data(), donnees.size(), md, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 indisponible");
  static const char* chiffres = "0123456789abcdef";
  std::string r;
  r.reserve(2 * n);
  // High half first: the byte 0xAF gives "af". Lower case matters to whoever compares digests as
  // text.
  for (unsigned int i = 0; i < n; ++i) {
    r += chiffres[md[i] >> 4];
    r += chiffres[md[i] & 15];
  }
  return r;
}

std::string versBase64(std::string_view donnees) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  // Rounds up to whole groups: 4 bytes need two groups, (4 + 2) / 3 * 4 = 8 signs.
  r.reserve((donnees.size() + 2) / 3 * 4);
  size_t i = 0;
  // Goes through unsigned char because a byte from 0x80 up would otherwise be negative where char
  // is signed, and its sign bits would spill over the neighbouring bytes.
  auto o = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(donnees[k])); };
  for (; i + 3 <= donnees.size(); i += 3) {
    unsigned v = o(i) << 16 | o(i + 1) << 8 | o(i + 2);
    r += alphabet[v >> 18 & 63];
    r += alphabet[v >> 12 & 63];
    r += alphabet[v >> 6 & 63];
    r += alphabet[v & 63];
  }
  size_t reste = donnees.size() - i;
  if (reste) {
    // One or two bytes are left, with zero bits filling the gap. "Ma" gives 0x4D6100, cut into 19,
    // 22 and 4, hence "TWE" and one "="; a single byte gives two signs and "==".
    unsigned v = o(i) << 16 | (reste == 2 ? o(i + 1) << 8 : 0);
    r += alphabet[v >> 18 & 63];
    r += alphabet[v >> 12 & 63];
    r += reste == 2 ? alphabet[v >> 6 & 63] : '=';
    r += '=';
  }
  return r;
}

// White space is skipped wherever it stands and the padding may be left out, but any other foreign
// sign refuses the whole text. An empty text gives an empty result, which differs from a refusal.
std::optional<std::string> depuisBase64(std::string_view texte) {
  // Sign values; -2 white space, -1 anything else.
  static const auto table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    for (char c : {' ', '\t', '\n', '\r', '\f'}) t[static_cast<unsigned char>(c)] = -2;
    return t;
  }();
  auto signe = [&](size_t i) { return static_cast<int>(table[static_cast<unsigned char>(texte[i])]); };
  // An upper bound: three bytes per whole group, plus room for an incomplete one. It lets both
  // paths write by index; the size is corrected at the end.
  std::string r(texte.size() / 4 * 3 + 3, '\0');
  size_t n = 0;
  unsigned accu = 0;
  int bits = 0;
  size_t signes = 0, remplissage = 0;
  for (size_t i = 0; i < texte.size();) {
    // Whole groups of four signs between two bytes boundaries: three bytes at
    // once (the common case: a long text without white space).
    if (bits == 0 && !remplissage) {
      while (i + 4 <= texte.size()) {
        int a = signe(i), b = signe(i + 1), c = signe(i + 2), d = signe(i + 3);
        // An OR of ints is negative as soon as one of them is, so a single test catches white
        // space, padding and foreign signs. The slow path below then deals with them one at a
        // time.
        if ((a | b | c | d) < 0) break;
        unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 | static_cast<unsigned>(c) << 6 |
                     static_cast<unsigned>(d);
        r[n] = static_cast<char>(v >> 16);
        r[n + 1] = static_cast<char>(v >> 8 & 0xFF);
        r[n + 2] = static_cast<char>(v & 0xFF);
        n += 3;
        signes += 4;
        i += 4;
      }
      // The fast loop may have used up the text; without this exit the next read would go past its
      // end.
      if (i == texte.size()) break;
    }
    char c = texte[i++];
    int v = table[static_cast<unsigned char>(c)];
    if (v >= 0) {
      if (remplissage) return std::nullopt;  // a sign after the padding
      // Old bits shifted out at the top do no harm, since only the lowest `bits` bits are still to
      // be used. For "TWE": T leaves 6 bits, W makes 12 and yields 0x4D with 4 left, E makes 10
      // and yields 0x61; the last 2 bits are dropped. After four signs none are left and the fast
      // path can resume.
      accu = (accu << 6) | static_cast<unsigned>(v);
      bits += 6;
      ++signes;
      if (bits >= 8) {
        bits -= 8;
        r[n++] = static_cast<char>((accu >> bits) & 0xFF);
      }
    } else if (c == '=') {
      // The table holds -1 for "=" too, so this branch has to come before the one that refuses.
      ++remplissage;
    } else if (v == -1) {
      return std::nullopt;
    }
  }
  // A lone last sign carries less than one byte; padding completes a group of 4.
  if (signes % 4 == 1) return std::nullopt;
  // With padding, the group must be complete: "TWE=" passes with 3 + 1 signs, "TQ=" is refused
  // with 2 + 1. "TWE" alone passes, having no padding to check.
  if (remplissage && (remplissage > 2 || (signes + remplissage) % 4 != 0)) return std::nullopt;
  r.resize(n);
  return r;
}

// PBKDF2 with HMAC-SHA-256. The result is raw bytes, and the same password, salt, iteration count
// and length are needed to obtain the same key again. The AES functions here accept only a 32-byte
// key.
std::string deriverCle(std::string_view motDePasse, std::string_view sel, int iterations, size_t longueur) {
  std::string cle(longueur, '\0');
  if (PKCS5_PBKDF2_HMAC(motDePasse.data(), static_cast<int>(motDePasse.size()), octets(sel), static_cast<int>(sel.size()),
                        iterations, EVP_sha256(), static_cast<int>(longueur),
                        reinterpret_cast<unsigned char*>(cle.data())) != 1)
    throw std::runtime_error("PBKDF2 indisponible");
  return cle;
}

// An IV must not be used twice with the same key: GCM loses both secrecy and authentication when
// that happens. An empty text is allowed and gives the tag alone.
std::string chiffrerAesGcm(std::string_view cle, std::string_view iv, std::string_view clair) {
  if (cle.size() != 32 || iv.empty()) throw std::invalid_argument("clé ou vecteur AES-GCM invalide");
  Contexte x;
  std::string sortie(clair.size() + TAILLE_TAG, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sortie.data());
  int n = 0, fin = 0;
  // The order is required: choose the cipher, set the IV length, and only then give key and IV,
  // because OpenSSL reads as many IV bytes as the length set by then, 12 by default.
  bool ok = x.c && EVP_EncryptInit_ex(x.c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(x.c, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
            EVP_EncryptInit_ex(x.c, nullptr, nullptr, octets(cle), octets(iv)) == 1;
  // Large texts go through in slices (the length argument is an int).
  size_t fait = 0;
  while (ok && fait < clair.size()) {
    size_t part = std::min<size_t>(clair.size() - fait, 1 << 30);
    ok = EVP_EncryptUpdate(x.c, out + fait, &n, octets(clair) + fait, static_cast<int>(part)) == 1;
    fait += static_cast<size_t>(n);
  }
  // The tag covers the whole text and exists only after the final step; it is written right behind
  // the ciphertext.
  ok = ok && EVP_EncryptFinal_ex(x.c, out + fait, &fin) == 1 &&
       EVP_CIPHER_CTX_ctrl(x.c, EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAILLE_TAG), out + fait + fin) == 1;
  if (!ok) throw std::runtime_error("chiffrement AES-GCM impossible");
  sortie.resize(fait + static_cast<size_t>(fin) + TAILLE_TAG);
  return sortie;
}

// Works on a copy, so the caller's data stays intact and both texts are in memory at once; the
// in-place form avoids that for large data.
std::optional<std::string> dechiffrerAesGcm(std::string_view cle, std::string_view iv, std::string_view chiffre) {
  std::string texte(chiffre);
  if (!dechiffrerAesGcmSurPlace(cle, iv, texte)) return std::nullopt;
  return texte;
}

// On any refusal `donnees` comes back empty, so neither the ciphertext nor text that failed
// authentication can be taken for a result. The input is therefore lost even when only the key was
// wrong.
bool dechiffrerAesGcmSurPlace(std::string_view cle, std::string_view iv, std::string& donnees) {
  auto refuser = [&] {
    donnees.clear();
    donnees.shrink_to_fit();
    return false;
  };
  if (cle.size() != 32 || iv.empty() || donnees.size() < TAILLE_TAG) return refuser();
  // Everything before the last 16 bytes is ciphertext: 20 bytes hold 4 of text. Exactly 16 is
  // valid and stands for an empty text, whose tag is still checked below.
  const size_t corps = donnees.size() - TAILLE_TAG;
  std::array<unsigned char, TAILLE_TAG> tag;
  std::copy_n(reinterpret_cast<const unsigned char*>(donnees.data()) + corps, TAILLE_TAG, tag.begin());
  Contexte x;
  // GCM is a stream mode: OpenSSL decrypts with the output on the input.
  auto* tampon = reinterpret_cast<unsigned char*>(donnees.data());
  int n = 0, fin = 0;
  bool ok = x.c && EVP_DecryptInit_ex(x.c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(x.c, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
            EVP_DecryptInit_ex(x.c, nullptr, nullptr, octets(cle), octets(iv)) == 1;
  size_t fait = 0;
  while (ok && fait < corps) {
    size_t part = std::min<size_t>(corps - fait, 1 << 30);
    ok = EVP_DecryptUpdate(x.c, tampon + fait, &n, tampon + fait, static_cast<int>(part)) == 1 &&
         static_cast<size_t>(n) == part;
    fait += part;
  }
  // The expected tag must be set before the final step, which is where OpenSSL compares it. Until
  // that succeeds, the decrypted bytes in the buffer are not authenticated.
  ok = ok && EVP_CIPHER_CTX_ctrl(x.c, EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAILLE_TAG), tag.data()) == 1 &&
       EVP_DecryptFinal_ex(x.c, tampon + fait, &fin) == 1 && fin == 0;
  if (!ok) return refuser();
  donnees.resize(corps);
  return true;
}

// ---- in pieces ----------------------------------------------------------------

Sha256EnFlux::Sha256EnFlux() : c_(EVP_MD_CTX_new()) {
  if (!c_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(c_), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 indisponible");
}
Sha256EnFlux::~Sha256EnFlux() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(c_)); }
// How the data is cut makes no difference to the digest. An empty piece is skipped, as its pointer
// may be null.
void Sha256EnFlux::ajouter(std::string_view o) {
  if (!o.empty() && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(c_), o.data(), o.size()) != 1)
    throw std::runtime_error("SHA-256 indisponible");
}
// Ends the computation: the context is finalised here, so this is called once and nothing can be
// added afterwards.
std::string Sha256EnFlux::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(c_), md, &n) != 1) throw std::runtime_error("SHA-256 indisponible");
  static const char* chiffres = "0123456789abcdef";
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    r += chiffres[md[i] >> 4];
    r += chiffres[md[i] & 15];
  }
  return r;
}

// `reste_` carries the 0 to 2 bytes that do not fill a group of three from one call to the next.
// With "ab" then "cdef", the first call writes nothing; the second completes "abc", encodes it,
// then encodes "def" and keeps nothing.
void Base64EnFlux::ajouter(std::string_view o, std::string& sortie) {
  if (!reste_.empty()) {
    size_t k = std::min(o.size(), 3 - reste_.size());
    reste_.append(o.substr(0, k));
    o.remove_prefix(k);
    // Still short of three bytes means the whole piece went into `reste_`, so there is nothing
    // left to encode.
    if (reste_.size() < 3) return;
    sortie += versBase64(reste_);
    reste_.clear();
  }
  size_t entier = o.size() / 3 * 3;
  // Only whole groups are encoded here; a partial one would put "=" in the middle of the output.
  sortie += versBase64(o.substr(0, entier));
  reste_.assign(o.substr(entier));
}
// Writes the last partial group with its padding, or nothing if none is pending. Skipping this
// call would lose up to two bytes. The remainder is cleared, so the object can start another text.
void Base64EnFlux::finir(std::string& sortie) {
  sortie += versBase64(reste_);
  reste_.clear();
}

ChiffrementAesGcmEnFlux::ChiffrementAesGcmEnFlux(std::string_view cle, std::string_view iv) : c_(EVP_CIPHER_CTX_new()) {
  auto* c = static_cast<EVP_CIPHER_CTX*>(c_);
  if (cle.size() != 32 || iv.empty()) {
    // Freed by hand before each throw, because the destructor does not run for an object whose
    // constructor fails.
    EVP_CIPHER_CTX_free(c);
    throw std::invalid_argument("clé ou vecteur AES-GCM invalide");
  }
  bool ok = c && EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
            EVP_EncryptInit_ex(c, nullptr, nullptr, octets(cle), octets(iv)) == 1;
  if (!ok) {
    EVP_CIPHER_CTX_free(c);
    throw std::runtime_error("chiffrement AES-GCM impossible");
  }
}
ChiffrementAesGcmEnFlux::~ChiffrementAesGcmEnFlux() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(c_)); }
// Appends the ciphertext to whatever `sortie` already holds. Pieces must come in the order of the
// text, since the cipher's position carries over from call to call.
void ChiffrementAesGcmEnFlux::ajouter(std::string_view clair, std::string& sortie) {
  auto* c = static_cast<EVP_CIPHER_CTX*>(c_);
  while (!clair.empty()) {
    size_t part = std::min<size_t>(clair.size(), 1 << 24);
    size_t avant = sortie.size();
    // Makes room for the slice and one block more, then trims to the bytes written. The resize may
    // move the buffer, which is why the output address is worked out again on each round.
    sortie.resize(avant + part + 16);
    int n = 0;
    if (EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(sortie.data()) + avant, &n, octets(clair),
                          static_cast<int>(part)) != 1)
      throw std::runtime_error("chiffrement AES-GCM impossible");
    sortie.resize(avant + static_cast<size_t>(n));
    clair.remove_prefix(part);
  }
}
// Called once, after the last piece: it appends the tag, without which decryption refuses the
// text. The result has the layout of chiffrerAesGcm, so the decryption functions above read it.
void ChiffrementAesGcmEnFlux::finir(std::string& sortie) {
  auto* c = static_cast<EVP_CIPHER_CTX*>(c_);
  size_t avant = sortie.size();
  sortie.resize(avant + 32 + TAILLE_TAG);
  int fin = 0;
  auto* out = reinterpret_cast<unsigned char*>(sortie.data()) + avant;
  if (EVP_EncryptFinal_ex(c, out, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAILLE_TAG), out + fin) != 1)
    throw std::runtime_error("chiffrement AES-GCM impossible");
  sortie.resize(avant + static_cast<size_t>(fin) + TAILLE_TAG);
}

}  // namespace kobel
