#pragma once
// Standard cryptography through OpenSSL: SHA-256, Base64, PBKDF2-HMAC-SHA-256
// and AES-256-GCM. Bytes travel in std::string (any byte value).
#include <optional>
#include <string>
#include <string_view>

namespace kobel {

// Lowercase hexadecimal SHA-256 (64 characters).
std::string sha256Hex(std::string_view octets);

// Standard Base64 with padding, no line breaks.
std::string versBase64(std::string_view octets);
// Reads standard Base64 (white space ignored, padding optional); nullopt when
// the text is not Base64.
std::optional<std::string> depuisBase64(std::string_view texte);

// PBKDF2-HMAC-SHA-256 of the password's bytes: `longueur` bytes of key.
std::string deriverCle(std::string_view motDePasse, std::string_view sel, int iterations, size_t longueur = 32);

// AES-256-GCM without additional data: the ciphertext followed by the 16-byte tag.
std::string chiffrerAesGcm(std::string_view cle, std::string_view iv, std::string_view clair);
// The clear text, or nullopt when the key, the vector or the data do not match
// (wrong password, damaged text, tag refused).
std::optional<std::string> dechiffrerAesGcm(std::string_view cle, std::string_view iv, std::string_view chiffre);
// The same in place: `donnees` (ciphertext then tag) becomes the clear text
// and true is returned; false (and `donnees` emptied) when refused. A large
// backup is decoded from Base64 into one buffer and decrypted there, never
// held twice.
bool dechiffrerAesGcmSurPlace(std::string_view cle, std::string_view iv, std::string& donnees);

// The same, for a text given in pieces (a backup written as it is read).
class Sha256EnFlux {
 public:
  Sha256EnFlux();
  ~Sha256EnFlux();
  Sha256EnFlux(const Sha256EnFlux&) = delete;
  Sha256EnFlux& operator=(const Sha256EnFlux&) = delete;
  void ajouter(std::string_view octets);
  std::string hex();  // once, at the end
 private:
  void* c_;
};

// Standard Base64 with padding of bytes given in pieces: the same text as
// versBase64 of the whole.
class Base64EnFlux {
 public:
  void ajouter(std::string_view octets, std::string& sortie);
  void finir(std::string& sortie);
 private:
  std::string reste_;  // 0 to 2 bytes waiting for their group of three
};

// AES-256-GCM of a clear text given in pieces: the same bytes as
// chiffrerAesGcm of the whole (tag appended by finir).
class ChiffrementAesGcmEnFlux {
 public:
  ChiffrementAesGcmEnFlux(std::string_view cle, std::string_view iv);
  ~ChiffrementAesGcmEnFlux();
  ChiffrementAesGcmEnFlux(const ChiffrementAesGcmEnFlux&) = delete;
  ChiffrementAesGcmEnFlux& operator=(const ChiffrementAesGcmEnFlux&) = delete;
  void ajouter(std::string_view clair, std::string& sortie);
  void finir(std::string& sortie);
 private:
  void* c_;
};

}  // namespace kobel
